// JSON for the batch runner's result lines: a writer of one flat object per
// line and a reader of such lines (the report read back for skip-done, the
// worker's answer). Only what those lines use: objects, strings, numbers,
// booleans and null; arrays are read and skipped.
#pragma once

#include <map>
#include <memory>
#include <string>

// Builds one object, members in the order added.
class JsonObject {
public:
    JsonObject& str(const std::string& key, const std::string& value);
    JsonObject& num(const std::string& key, double value);
    JsonObject& integer(const std::string& key, long long value);
    JsonObject& boolean(const std::string& key, bool value);
    JsonObject& null(const std::string& key);
    JsonObject& object(const std::string& key, const JsonObject& value);
    // A member given as ready JSON text.
    JsonObject& raw(const std::string& key, const std::string& json);
    std::string text() const { return "{" + m_body + "}"; }

private:
    void key(const std::string& k);
    std::string m_body;
};

// A JSON string literal; bytes that are not UTF-8 become U+FFFD, so that
// whatever a program printed still makes a valid line.
std::string jsonQuote(const std::string& utf8);

// A parsed value: the members of an object are kept by name.
struct JsonValue {
    enum Kind { Null, Bool, Number, String, Object, Array } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::map<std::string, std::shared_ptr<JsonValue>> members;
    std::string raw;  // the value's own text, as read

    // The member `key` of an object, or null when absent.
    const JsonValue* get(const std::string& key) const;
    // The member's string, or "" when it is absent or not a string.
    std::string getString(const std::string& key) const;
};

// Parses one line holding one JSON value; false when it is not valid JSON
// (a torn last line of an interrupted report, for example).
bool jsonParse(const std::string& text, JsonValue& out);
