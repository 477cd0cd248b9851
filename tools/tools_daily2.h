// The daily tools module.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "platform/speech.h"
#include "tk/tk.h"
#include "tools/tools_daily2/prayer_times_logic.h"

namespace tools_daily2 {

inline constexpr std::string_view CAT = "أدوات يومية";

// Reads typed or pasted text aloud with an installed voice at a chosen speed.
class TextToSpeech {
  public:
    static constexpr std::string_view product_id = "TextToSpeech";
    static constexpr std::string_view name = "قارئ النصوص بالصوت";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description_windows =
        "الصق أي كلام والأداة تقراه بصوت عالي — للمذاكرة وأنت بتعمل حاجة تانية، أو عشان تريّح "
        "عينك. (بتستخدم أصوات الويندوز المتسطبة)";
    static constexpr std::string_view description = platform::on_os(
        description_windows,
        "الصق أي كلام والأداة تقراه بصوت عالي — للمذاكرة وأنت بتعمل حاجة تانية، أو عشان تريّح "
        "عينك. (بتستخدم الأصوات المتسطبة على الجهاز)");
    // The application menu's English name and section for this program.
    static constexpr std::string_view generic_name = "Text-to-speech reader";
    static constexpr std::string_view desktop_categories = "AudioVideo;Audio;";

    TextToSpeech();
    ~TextToSpeech();
    TextToSpeech(const TextToSpeech&) = delete;
    TextToSpeech& operator=(const TextToSpeech&) = delete;

    void build(const tk::Widget& p);

    // The page's widgets and engine (tools/tools_daily2/text_to_speech_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

// Works out the zakat due on cash, gold and silver, trade goods and money
// owed to the user, less debts, as the user types.
class ZakatCalc {
  public:
    static constexpr std::string_view product_id = "ZakatCalc";
    static constexpr std::string_view name = "حاسبة الزكاة";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "احسب زكاة مالك: الفلوس (كاش وبنك) + قيمة الذهب + بضاعة التجارة − الديون اللي عليك. "
        "الزكاة 2.5% لو المال عدّى النصاب ومرّ عليه سنة.";
    static constexpr std::string_view generic_name = "Zakat calculator";

    ZakatCalc();
    ~ZakatCalc();
    ZakatCalc(const ZakatCalc&) = delete;
    ZakatCalc& operator=(const ZakatCalc&) = delete;

    void build(const tk::Widget& p);

    // The page's fields (tools/tools_daily2/zakat_calc_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

// Today's prayer times for an Egyptian city with a countdown to the next
// prayer; its background copy sounds the adhan alert at each prayer.
class PrayerTimes {
  public:
    static constexpr std::string_view product_id = "PrayerTimes";
    static constexpr std::string_view name = "مواقيت الصلاة والأذان";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "مواقيت الصلاة لمدينتك على الكمبيوتر من غير نت، مع عدّاد للصلاة الجاية. خليها شغالة في "
        "الخلفية عشان تنبهك عند كل أذان.";
    static constexpr std::string_view generic_name = "Prayer times";

    PrayerTimes();
    ~PrayerTimes();
    PrayerTimes(const PrayerTimes&) = delete;
    PrayerTimes& operator=(const PrayerTimes&) = delete;

    void build(const tk::Widget& p);

    // The background copy: returns at once when another copy runs, else
    // watches the clock until the process ends.
    static void background();

    // The machine's offset from UTC now, in hours, to the nearest half hour.
    static double tz_offset();
    // Today's times for a city and a method of the tables. Throws
    // std::invalid_argument for a name that is not a table key.
    static DayTimes compute(std::string_view city, std::string_view method);

    // The page's widgets and state (tools/tools_daily2/prayer_times_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

// Keeps the texts the user copies and puts any of them back on the
// clipboard with a double click; a background copy records all day.
class ClipboardHistory {
  public:
    static constexpr std::string_view product_id = "ClipboardHistory";
    static constexpr std::string_view name = "سجل الحافظة";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "كل حاجة نسختها (Ctrl+C) بتتسجل هنا، فتقدر ترجعلها بعدين بضغطة. خليها شغالة في الخلفية "
        "عشان تسجّل كل اللي بتنسخه طول اليوم. (الباسوردات ماتتسجلش غالبًا)";
    static constexpr std::string_view generic_name = "Clipboard history";

    ClipboardHistory();
    ~ClipboardHistory();
    ClipboardHistory(const ClipboardHistory&) = delete;
    ClipboardHistory& operator=(const ClipboardHistory&) = delete;

    void build(const tk::Widget& p);
    static void background();

    // The page's widgets and state (tools/tools_daily2/clipboard_history.cpp).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

// The time, weekday and difference from the user in fifteen places,
// refreshed every second.
class WorldClock {
  public:
    static constexpr std::string_view product_id = "WorldClock";
    static constexpr std::string_view name = "ساعة الدول";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "الساعة دلوقتي في الدول اللي بتتعامل معاها، وفرق التوقيت عنك — عشان تعرف تكلّم حد أو "
        "تعمل ميتينج في وقت مناسب.";
    static constexpr std::string_view generic_name = "World clock";

    WorldClock();
    ~WorldClock();
    WorldClock(const WorldClock&) = delete;
    WorldClock& operator=(const WorldClock&) = delete;

    void build(const tk::Widget& p);

    // The page's table and timer (tools/tools_daily2/world_clock_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

// Reminds the user to rest the eyes, drink water and move; its background
// copy pops the reminders on time.
class BreakReminder {
  public:
    static constexpr std::string_view product_id = "BreakReminder";
    static constexpr std::string_view name = "راحة العين وشرب المية";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "قاعد على الكمبيوتر ساعات؟ الأداة تفكّرك كل فترة تبصّ بعيد عشان عينك ترتاح، وتشرب مية، "
        "وتقوم تتمشى شوية. خليها في الخلفية.";
    static constexpr std::string_view generic_name = "Break reminder";

    BreakReminder();
    ~BreakReminder();
    BreakReminder(const BreakReminder&) = delete;
    BreakReminder& operator=(const BreakReminder&) = delete;

    void build(const tk::Widget& p);
    static void background();

    // The page's widgets and values (tools/tools_daily2/break_reminder.cpp).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

}  // namespace tools_daily2
