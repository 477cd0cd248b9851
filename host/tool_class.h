// The tool contract and the descriptor the launcher works with.
//
// A tool is a class with
//   static constexpr std::string_view product_id  (the class's own name),
//   static constexpr std::string_view name, category,
//   a constructor without arguments and  void build(const tk::Widget& parent),
// and optionally the class-level operations
//   static void background();
//   static void headless(const std::vector<std::string>& args);
//   static bool early(const std::vector<std::string>& argv);
// Whether a class offers each optional operation is read off the class at
// compile time; a missing `early` is not the same as one returning false.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace standalone {

template <class T>
concept Tool = std::default_initializable<T> && requires(T t, const tk::Widget& w) {
    { T::product_id } -> std::convertible_to<std::string_view>;
    { T::name } -> std::convertible_to<std::string_view>;
    { T::category } -> std::convertible_to<std::string_view>;
    t.build(w);
};

template <class T>
concept HasBackground = requires {
    T::background();
};
template <class T>
concept HasHeadless = requires(const std::vector<std::string>& a) {
    T::headless(a);
};
template <class T>
concept HasEarly = requires(const std::vector<std::string>& a) {
    { T::early(a) } -> std::convertible_to<bool>;
};

// One live tool instance, whatever its class.
class ToolInstance {
  public:
    virtual ~ToolInstance() = default;
    virtual void build(const tk::Widget& parent) = 0;
};

// A tool class handed around as a value.
struct ToolClass {
    std::string product_id;
    std::string name;
    std::string category;
    std::function<std::unique_ptr<ToolInstance>()> make;
    std::function<void()> background;                               // empty: not offered
    std::function<void(const std::vector<std::string>&)> headless;  // empty: not offered
    std::function<bool(const std::vector<std::string>&)> early;     // empty: not offered
};

template <Tool T>
ToolClass tool_class() {
    struct Holder final : ToolInstance {
        T tool;
        void build(const tk::Widget& parent) override { tool.build(parent); }
    };
    ToolClass c;
    c.product_id = std::string(T::product_id);
    c.name = std::string(T::name);
    c.category = std::string(T::category);
    c.make = [] { return std::make_unique<Holder>(); };
    if constexpr (HasBackground<T>) c.background = [] { T::background(); };
    if constexpr (HasHeadless<T>)
        c.headless = [](const std::vector<std::string>& a) { T::headless(a); };
    if constexpr (HasEarly<T>)
        c.early = [](const std::vector<std::string>& a) { return bool(T::early(a)); };
    return c;
}

}  // namespace standalone
