// The themed widget styles of every main window: the clam theme in the
// dark palette, the program's named styles and the option database
// entries for the classic widgets that themes do not reach.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "look/fonts.h"
#include "look/theme.h"
#include "tk/interp.h"
#include "tk/mirrored_bar.h"

namespace theme {
namespace {

using Setting = std::pair<std::string_view, tk::Arg>;

void configure(std::string_view style, std::initializer_list<Setting> settings) {
    tk::Cmd c{"ttk::style", "configure", style};
    for (const auto& [name, value] : settings) c << name << value;
    c.run();
}

// State and value pairs in order; the first pair whose state holds wins.
tk::Obj states(std::initializer_list<std::string_view> pairs) {
    std::vector<std::string> items;
    for (auto p : pairs) items.emplace_back(p);
    return tk::list_obj(items);
}

void map(std::string_view style, std::initializer_list<Setting> maps) {
    tk::Cmd c{"ttk::style", "map", style};
    for (const auto& [name, value] : maps) c << name << value;
    c.run();
}

tk::Obj pad(int h, int v) { return tk::list_obj({std::to_string(h), std::to_string(v)}); }

void root_style() {
    configure(".", {{"-background", BG},
                    {"-foreground", TEXT},
                    {"-fieldbackground", PANEL},
                    {"-font", font(10)},
                    {"-bordercolor", LINE},
                    {"-darkcolor", PANEL},
                    {"-lightcolor", PANEL},
                    {"-troughcolor", PANEL},
                    {"-selectbackground", ACCENT},
                    {"-selectforeground", ON_ACCENT},
                    {"-insertcolor", TEXT},
                    {"-focuscolor", ACCENT},
                    {"-arrowcolor", TEXT}});
    map(".", {{"-foreground", states({"disabled", "#6B7080"})}});
}

void frames_and_labels() {
    configure("TFrame", {{"-background", BG}});
    configure("Card.TFrame", {{"-background", PANEL}});
    configure("TLabel", {{"-background", BG}, {"-foreground", TEXT}});
    configure("Title.TLabel", {{"-font", font(17, true)}});
    configure("Desc.TLabel", {{"-foreground", MUTED}});
    configure("Cat.TLabel", {{"-font", font(12, true)}, {"-foreground", ACCENT}});
}

void buttons() {
    configure("TButton", {{"-padding", pad(14, 7)},
                          {"-background", PANEL2},
                          {"-foreground", TEXT},
                          {"-borderwidth", 1},
                          {"-bordercolor", LINE},
                          {"-lightcolor", PANEL2},
                          {"-darkcolor", PANEL2},
                          {"-relief", "flat"}});
    map("TButton",
        {{"-background", states({"disabled", PANEL, "pressed", LINE, "active", "#2F3441"})},
         // The focused button is ringed in the accent colour, so the keyboard
         // user sees which one Space or Enter presses.
         {"-bordercolor", states({"focus", ACCENT, "active", MUTED})},
         {"-lightcolor", states({"active", "#2F3441"})},
         {"-darkcolor", states({"active", "#2F3441"})}});

    configure("Accent.TButton", {{"-background", ACCENT},
                                 {"-foreground", ON_ACCENT},
                                 {"-bordercolor", ACCENT},
                                 {"-lightcolor", ACCENT},
                                 {"-darkcolor", ACCENT},
                                 {"-font", font(10, true)},
                                 // A yellow ring would not show on the yellow button.
                                 {"-focuscolor", ON_ACCENT}});
    map("Accent.TButton", {{"-background", states({"disabled", "#5C5326", "pressed", "#E6BC1F",
                                                   "active", ACCENT_HOVER})},
                           {"-foreground", states({"disabled", "#A39878"})},
                           {"-bordercolor", states({"focus", TEXT, "active", ACCENT_HOVER})},
                           {"-lightcolor", states({"active", ACCENT_HOVER})},
                           {"-darkcolor", states({"active", ACCENT_HOVER})}});

    configure("Card.TButton", {{"-padding", pad(12, 12)},
                               {"-background", PANEL},
                               {"-bordercolor", LINE},
                               {"-lightcolor", PANEL},
                               {"-darkcolor", PANEL}});
    map("Card.TButton", {{"-background", states({"active", "#2A2614"})},
                         {"-bordercolor", states({"active", ACCENT})},
                         {"-lightcolor", states({"active", "#2A2614"})},
                         {"-darkcolor", states({"active", "#2A2614"})}});

    configure("Ghost.TButton", {{"-padding", pad(10, 5)},
                                {"-background", SIDE},
                                {"-bordercolor", SIDE},
                                {"-lightcolor", SIDE},
                                {"-darkcolor", SIDE},
                                {"-foreground", MUTED}});
    map("Ghost.TButton", {{"-foreground", states({"active", ACCENT})},
                          {"-background", states({"active", SIDE})},
                          {"-bordercolor", states({"active", SIDE})},
                          {"-lightcolor", states({"active", SIDE})},
                          {"-darkcolor", states({"active", SIDE})}});
}

void fields() {
    for (std::string_view s : {"TEntry", "TCombobox", "TSpinbox"}) {
        configure(s, {{"-fieldbackground", PANEL},
                      {"-foreground", TEXT},
                      {"-background", PANEL2},
                      {"-bordercolor", LINE},
                      {"-lightcolor", PANEL},
                      {"-darkcolor", PANEL},
                      {"-padding", 5},
                      {"-arrowcolor", TEXT},
                      {"-insertcolor", TEXT}});
        map(s, {{"-bordercolor", states({"focus", ACCENT})},
                {"-lightcolor", states({"focus", PANEL})},
                {"-fieldbackground", states({"readonly", PANEL, "disabled", BG})},
                {"-foreground", states({"disabled", "#6B7080"})}});
    }
}

// Classic widgets that themes do not reach: the drop-down list of a
// combobox and every menu.
constexpr std::pair<std::string_view, std::string_view> OPTION_DB[] = {
    {"*TCombobox*Listbox.background", PANEL},
    {"*TCombobox*Listbox.foreground", TEXT},
    {"*TCombobox*Listbox.selectBackground", ACCENT},
    {"*TCombobox*Listbox.selectForeground", ON_ACCENT},
    // Right to left: the chosen value and the drop-down's rows stand at the
    // right edge.
    {"*TCombobox.justify", "right"},
    {"*TCombobox*Listbox.justify", "right"},
    {"*Menu.background", PANEL},
    {"*Menu.foreground", TEXT},
    {"*Menu.activeBackground", ACCENT},
    {"*Menu.activeForeground", ON_ACCENT},
};

void option_database() {
    for (const auto& [pattern, value] : OPTION_DB) tk::call({"option", "add", pattern, value});
    // A classic widget made without a font takes this one rather than Tk's
    // own default (another family): the font every page uses anyway, so
    // making a widget does not open a second family that the widget's own
    // font then replaces. A font in the user's X resources still wins.
    tk::call({"option", "add", "*Font", font(10), "widgetDefault"});
    // Except themed labels: a font from the database would beat their
    // style's (a page title's 17 points); an empty one leaves the style's.
    tk::call({"option", "add", "*TLabel.Font", "", "widgetDefault"});
}

// A layout as Tk takes it: the Tcl list of `ttk::style layout`.
void layout(std::string_view style, std::string_view spec) {
    tk::call({"ttk::style", "layout", style, tk::obj(spec)});
}

void choices() {
    // Right to left: the box or dot stands right of its text, the gap
    // (the indicator's margin) between them.
    layout("TCheckbutton",
           "Checkbutton.padding -sticky nswe -children {"
           "Checkbutton.indicator -side right -sticky {} "
           "Checkbutton.focus -side right -sticky e -children {Checkbutton.label -sticky nswe}}");
    layout("TRadiobutton",
           "Radiobutton.padding -sticky nswe -children {"
           "Radiobutton.indicator -side right -sticky {} "
           "Radiobutton.focus -side right -sticky e -children {Radiobutton.label -sticky nswe}}");
    for (std::string_view s : {"TCheckbutton", "TRadiobutton"}) {
        configure(s, {{"-background", BG},
                      {"-foreground", TEXT},
                      {"-indicatorbackground", PANEL},
                      {"-indicatorforeground", ON_ACCENT},
                      {"-indicatormargin", tk::list_obj({"4", "1", "1", "1"})},
                      {"-upperbordercolor", LINE},
                      {"-lowerbordercolor", LINE}});
        map(s, {{"-background", states({"active", BG})},
                {"-indicatorbackground", states({"selected", ACCENT, "pressed", PANEL2})}});
    }
}

void trees() {
    configure("Treeview", {{"-background", PANEL},
                           {"-fieldbackground", PANEL},
                           {"-foreground", TEXT},
                           {"-rowheight", 30},
                           {"-bordercolor", LINE},
                           {"-lightcolor", PANEL},
                           {"-darkcolor", PANEL}});
    map("Treeview", {{"-background", states({"selected", ACCENT})},
                     {"-foreground", states({"selected", ON_ACCENT})}});
    configure("Treeview.Heading", {{"-background", PANEL2},
                                   {"-foreground", MUTED},
                                   {"-relief", "flat"},
                                   {"-bordercolor", LINE},
                                   {"-lightcolor", PANEL2},
                                   {"-darkcolor", PANEL2},
                                   {"-font", font(10, true)},
                                   {"-padding", 6}});
    map("Treeview.Heading",
        {{"-background", states({"active", LINE})}, {"-foreground", states({"active", TEXT})}});
    configure("Nav.Treeview", {{"-background", SIDE},
                               {"-fieldbackground", SIDE},
                               {"-borderwidth", 0},
                               {"-rowheight", 34}});
    map("Nav.Treeview", {{"-background", states({"selected", ACCENT})},
                         {"-foreground", states({"selected", ON_ACCENT})}});
    // Only the rows: no field, border or padding around them.
    tk::call({"ttk::style", "layout", "Nav.Treeview",
              tk::list_obj({"Treeview.treearea", "-sticky", "nswe"})});
}

void notebooks_and_frames() {
    configure("TNotebook", {{"-background", BG},
                            {"-bordercolor", LINE},
                            {"-tabmargins", tk::list_obj({"2", "4", "2", "0"})}});
    configure("TNotebook.Tab", {{"-background", PANEL},
                                {"-foreground", MUTED},
                                {"-padding", pad(14, 6)},
                                {"-bordercolor", LINE},
                                {"-lightcolor", PANEL},
                                {"-darkcolor", PANEL}});
    map("TNotebook.Tab", {{"-background", states({"selected", PANEL2})},
                          {"-foreground", states({"selected", ACCENT})},
                          {"-lightcolor", states({"selected", PANEL2})}});
    configure(
        "TLabelframe",
        {{"-background", BG}, {"-bordercolor", LINE}, {"-lightcolor", BG}, {"-darkcolor", BG}});
    configure("TLabelframe.Label",
              {{"-background", BG}, {"-foreground", ACCENT}, {"-font", font(10, true)}});
    configure("TSeparator", {{"-background", LINE}});
}

void bars() {
    for (std::string_view orient : {"Vertical", "Horizontal"}) {
        std::string o(orient);
        configure(o + ".TScrollbar", {{"-background", PANEL2},
                                      {"-troughcolor", BG},
                                      {"-bordercolor", BG},
                                      {"-lightcolor", PANEL2},
                                      {"-darkcolor", PANEL2},
                                      {"-arrowcolor", MUTED},
                                      {"-gripcount", 0}});
        map(o + ".TScrollbar", {{"-background", states({"active", LINE})}});
        configure(o + ".TProgressbar", {{"-background", ACCENT},
                                        {"-troughcolor", PANEL},
                                        {"-bordercolor", LINE},
                                        {"-lightcolor", ACCENT},
                                        {"-darkcolor", ACCENT}});
        configure(o + ".TScale", {{"-background", ACCENT},
                                  {"-troughcolor", PANEL2},
                                  {"-bordercolor", LINE},
                                  {"-lightcolor", ACCENT},
                                  {"-darkcolor", ACCENT}});
    }
}

}  // namespace

void style(const tk::Widget& root) {
    // The root is styled as soon as Tk makes it; the window's start-up
    // asking again finds nothing left to do.
    static bool styled = false;
    if (styled && root.path() == ".") return;
    tk::call({"ttk::style", "theme", "use", "clam"});
    // Right to left: horizontal progress bars fill from the right.
    tk::mirror_horizontal_progress_bars("clam");
    unify_named_fonts();
    root_style();
    frames_and_labels();
    buttons();
    fields();
    option_database();
    choices();
    trees();
    notebooks_and_frames();
    bars();
    root.configure({{"-bg", BG}});
    darken_on_first_map(root);
    clipboard_keys(root);
    styled = styled || root.path() == ".";
}

}  // namespace theme
