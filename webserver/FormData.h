#pragma once
// The request's data as named values: url-encoded text (query strings and form bodies),
// multipart form bodies and the Cookie header. Portable: no Windows headers.
#include <string>
#include <utility>
#include <vector>

using FormValues = std::vector<std::pair<std::string, std::string>>;

// a=1&b=x+y%21: '+' is a blank; a malformed escape is kept as it stands.
FormValues ParseUrlEncoded(const std::string& text);
FormValues ParseCookieHeader(const std::string& header);
// multipart/form-data: each text part by its name; a file part gives its content under its name
// and the file's name under "<name>.FileName". False when the body does not match the boundary.
bool ParseMultipart(const std::string& body, const std::string& boundary, FormValues* values);
// The boundary parameter of a multipart Content-Type, or empty.
std::string MultipartBoundary(const std::string& contentType);
