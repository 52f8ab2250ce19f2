<%@ Language="JScript" %>Hello, <%= "world" %>!
