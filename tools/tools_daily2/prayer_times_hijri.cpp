// The Hijri date of a civil day: ICU's Umm al-Qura calendar for the fields
// and our own Arabic names for the text.
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>

#include <cstring>
#include <memory>

#include "tools/tools_daily2/prayer_times_logic.h"

namespace tools_daily2::prayer {

using namespace std::chrono;

// clang-format off
const std::array<std::string_view, 12> HIJRI_MONTHS = {
    "محرم", "صفر", "ربيع الأول", "ربيع الآخر", "جمادى الأولى", "جمادى الآخرة",
    "رجب", "شعبان", "رمضان", "شوال", "ذو القعدة", "ذو الحجة",
};
const std::array<std::string_view, 7> WEEKDAYS_AR = {
    "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت",
};
// clang-format on

namespace {

constexpr const char* UMM_AL_QURA = "islamic-umalqura";

}  // namespace

std::optional<HijriDate> hijri_of(Date d, int adjust) {
    if (!d.ok()) return std::nullopt;
    const sys_days day = sys_days(d) + days(adjust);
    // Noon of the day in a zone made here, not the machine's: the day
    // cannot slip across midnight, and no zone data is read. The month
    // table of Umm al-Qura is compiled into ICU, so the calendar needs no
    // data file either (its week data falls back to built-in values).
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        new icu::SimpleTimeZone(0, icu::UnicodeString(u"UTC")),
        icu::Locale(std::string("@calendar=").append(UMM_AL_QURA).c_str()), status));
    // Any other calendar (a build without it) would give wrong fields.
    if (U_FAILURE(status) || !cal || std::strcmp(cal->getType(), UMM_AL_QURA) != 0)
        return std::nullopt;
    const double noon_ms =
        (static_cast<double>(day.time_since_epoch().count()) * 86400.0 + 43200.0) * 1000.0;
    cal->setTime(noon_ms, status);
    HijriDate h;
    h.year = cal->get(UCAL_YEAR, status);
    const int month = cal->get(UCAL_MONTH, status);
    const int dom = cal->get(UCAL_DATE, status);
    if (U_FAILURE(status) || month < 0 || month >= 12 || dom < 1 || dom > 30) return std::nullopt;
    h.month = static_cast<unsigned>(month + 1);
    h.day = static_cast<unsigned>(dom);
    return h;
}

std::string hijri_line(Date d, int adjust) {
    const weekday wd{sys_days(d)};
    std::string line(WEEKDAYS_AR[wd.c_encoding()]);
    if (const auto h = hijri_of(d, adjust)) {
        line += " " + std::to_string(h->day) + " " + std::string(HIJRI_MONTHS[h->month - 1]) + " " +
                std::to_string(h->year) + " هـ";
    }
    return line;
}

}  // namespace tools_daily2::prayer
