<%@ Language="VantraScript" %><%
var data = JSONParse(Request.Body);
var sum = 0;
for (var i = 0; i < len(data.items); i++) sum += data.items[i];
Response.ContentType = "application/json";
%>{"name":"<%= data.name %>","count":<%= len(data.items) %>,"sum":<%= sum %>}