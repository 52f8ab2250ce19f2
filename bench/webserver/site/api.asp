<%@ Language="JScript" %><%
// Wine's JScript runs as the classic language, without a JSON object: the posted body is read as a
// literal, as pages of its time did.
var data = eval("(" + Request.Body + ")");
var sum = 0;
for (var i = 0; i < data.items.length; i++) sum += data.items[i];
Response.ContentType = "application/json";
Response.Write("{\"name\":\"" + data.name + "\",\"count\":" + data.items.length + ",\"sum\":" + sum + "}");
%>
