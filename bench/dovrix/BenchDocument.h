#pragma once
// The benchmark's document: deterministic JSON text in UTF-16 with objects, arrays, strings with
// escapes and non-ASCII text, integers, decimals, exponents, booleans and nulls.
#include <cstddef>

// Writes the text of a document of `records` records to `out` (when not null) and returns its
// length in characters; the same count always gives the same text.
size_t GenerateDocument(size_t records, wchar_t* out);
// The number of records that makes a text of about `bytes` bytes of UTF-16.
size_t RecordsForBytes(size_t bytes);
