/*
 * Builds tables through the helper, inserts rows and reads columns, cells and positions back from
 * Tk. Callers list columns starting at the right, while the widget keeps them from left to right,
 * so keys and cell values read from it come in reverse. Tests that compare pixels first wait for
 * the table to be mapped, since Tk gives no cell box for a row that isn't visible.
 */
#include <gtest/gtest.h>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

using Strings = std::vector<std::string>;

class Table : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::start_tk(); }
    tk::Widget root = tk::Widget::root();

    // The values come in the widget's column order, the reverse of the caller's.
    static Strings values(const tk::Widget& tv, const std::string& id) {
        return tv.call({"item", id, "-values"}).list();
    }
    // Left edge of `key`'s cell in the first row, in pixels.
    static int cell_x(const tk::Widget& tv, const std::string& id, const std::string& key) {
        // bbox lists x, y, width and height. It is empty for a row that isn't visible, and at(0)
        // would then throw.
        return std::stoi(tv.call({"bbox", id, key}).list().at(0));
    }
};

TEST_F(Table, ColumnsStandRightToLeftInTheCallersOrder) {
    // Only b is given a width here, so a shows the default of 110 and b its own 200.
    auto tv = helpers::table(root, {{"a", "أ"}, {"b", "ب"}, {"c", "ج"}}, 5, {{"b", 200}});
    EXPECT_EQ(tk::obj(std::string_view(tv.cget("-columns"))).list(), (Strings{"c", "b", "a"}));
    EXPECT_EQ(helpers::table_keys(tv), (Strings{"c", "b", "a"}));
    EXPECT_EQ(tv.cget("-show"), "headings");
    EXPECT_EQ(tv.cget("-height"), "5");
    EXPECT_EQ(tv.call({"heading", "a", "-text"}).str(), "أ");
    EXPECT_EQ(tv.call({"heading", "c", "-text"}).str(), "ج");
    EXPECT_EQ(tv.call({"column", "a", "-width"}).str(), "110");
    EXPECT_EQ(tv.call({"column", "b", "-width"}).str(), "200");
    for (const char* k : {"a", "b", "c"})
        EXPECT_EQ(tv.call({"column", k, "-anchor"}).str(), "center");

    std::string id = helpers::tv_insert(tv, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", tv.path()}) == "1";
    }));
    tk::update();
    // Pixels confirm the order: c is leftmost and a, the caller's first, is rightmost.
    EXPECT_LT(cell_x(tv, id, "c"), cell_x(tv, id, "b"));
    EXPECT_LT(cell_x(tv, id, "b"), cell_x(tv, id, "a"));

    // The scroll bar is at the left edge and drives the view.
    auto frame = tv.parent();
    auto kids = frame.children();
    ASSERT_EQ(kids.size(), 2u);
    const tk::Widget& sb = kids[0] == tv ? kids[1] : kids[0];
    EXPECT_EQ(sb.type(), "ttk::scrollbar");
    EXPECT_LT(std::stoi(tk::call({"winfo", "x", sb.path()})),
              std::stoi(tk::call({"winfo", "x", tv.path()})));
    // The bar and the view are linked both ways: dragging the bar moves the view, and scrolling
    // the view moves the bar.
    EXPECT_EQ(sb.cget("-command"), tv.path() + " yview");
    EXPECT_EQ(tv.cget("-yscrollcommand"), sb.path() + " set");
}

TEST_F(Table, FirstPairIsTheRightmostColumn) {
    auto tv = helpers::table(root, {{"time", "الوقت"}, {"text", "النص"}}, 12,
                             {{"time", 90}, {"text", 600}});
    std::string id = helpers::tv_insert(tv, {{"time", "10:00"}, {"text", "أهلا"}});
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", tv.path()}) == "1";
    }));
    tk::update();
    EXPECT_GT(cell_x(tv, id, "time"), cell_x(tv, id, "text"));
    EXPECT_EQ(tv.call({"column", "time", "-width"}).str(), "90");
    EXPECT_EQ(tv.call({"column", "text", "-width"}).str(), "600");
}

TEST_F(Table, InsertTakesCellsInColumnOrder) {
    auto tv = helpers::table(root, {{"a", "A"}, {"b", "B"}, {"c", "C"}});
    // b missing, and a key that is no column
    std::string first = helpers::tv_insert(tv, {{"a", "1"}, {"c", "3"}, {"zz", "9"}});
    EXPECT_EQ(values(tv, first), (Strings{"3", "", "1"}));

    // Texts that are not plain words reach the cells unchanged.
    const std::string odd = "{x [exit] $y \"z\"";
    std::string second =
        helpers::tv_insert(tv, {{"a", odd}, {"b", "two words"}}, "row7", {"done", "with space"});
    // An id given by the caller is used and returned as it is.
    EXPECT_EQ(second, "row7");
    EXPECT_EQ(values(tv, second), (Strings{"", "two words", odd}));
    EXPECT_EQ(tv.call({"item", "row7", "-tags"}).list(), (Strings{"done", "with space"}));
    // Rows go to the end of the top level.
    EXPECT_EQ(tv.call({"children", ""}).list(), (Strings{first, "row7"}));
    EXPECT_THROW(helpers::tv_insert(tv, {}, "row7"), tk::Error);  // id taken
}

TEST_F(Table, TableWithoutColumns) {
    auto tv = helpers::table(root, {});
    EXPECT_TRUE(helpers::table_keys(tv).empty());
    // A row can still be added without columns; its cell has no place to go.
    EXPECT_TRUE(values(tv, helpers::tv_insert(tv, {{"a", "1"}})).empty());
}

}  // namespace
