// Option values and option lists as our code hands them to Tk.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tk {

// One option value: text, a whole number or a real number. Only text values
// are ever rewritten by the option filters (colours, display texts).
class Value {
  public:
    Value() = default;
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(int n) : v_(static_cast<long long>(n)) {}
    Value(long n) : v_(static_cast<long long>(n)) {}
    Value(long long n) : v_(n) {}
    Value(double d) : v_(d) {}

    bool is_text() const { return std::holds_alternative<std::string>(v_); }
    bool is_int() const { return std::holds_alternative<long long>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    long long integer() const { return std::get<long long>(v_); }
    double real() const { return std::get<double>(v_); }
    // The value as Tk would print it.
    std::string str() const;

    bool operator==(const Value&) const = default;

  private:
    std::variant<std::string, long long, double> v_;
};

// A name with its leading dash ("-bg") and its value.
struct Option {
    std::string name;
    Value value;
    bool operator==(const Option&) const = default;
};

// An ordered option list; Tk applies options in this order, so a later
// option of the same meaning wins.
using Options = std::vector<Option>;

// The value of the first option called `name`, or nullptr.
const Value* find(const Options& opts, std::string_view name);

}  // namespace tk
