<%@ Language="VantraScript" %>
<%
// A web page: text outside the script blocks is printed where it stands.
// With the query ?n=2 it prints (the first line is the line end after the directive):
// > 
// > <html><body>
// > <h1>Items</h1>
// > <li>item 1</li>
// > <li>item 2</li>
// > <p>footer for Items</p>
// > </body></html>
var title = "Items";
var count = int(Request.QueryString("n", "2"));
%><html><body>
<h1><%= title %></h1>
<% for (var i = 1; i <= count; i++) { %><li>item <%= i %></li>
<% } %><!--#include file="lib/footer.asp"--></body></html>
