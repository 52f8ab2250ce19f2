<p>footer for <%= title %></p>
