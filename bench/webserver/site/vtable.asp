<%@ Language="VantraScript" %><html><body><table>
<% for (var i = 0; i < 100; i++) { %><tr><td><%= i %></td><td>row <%= i * i %></td></tr>
<% } %></table></body></html>
