// The text the reader gives the speech engine, and how its words lead back
// to the words the user wrote.
#include "tools/tools_daily2/text_to_speech_normalize.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "platform/speech.h"
#include "text/utext.h"

using tools_daily2::reader::speakable;
using tools_daily2::reader::SpeakableText;

namespace {

std::u32string u32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out += utext::next(s, i);
    return out;
}

std::string u8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) utext::append(out, c);
    return out;
}

// Where each blank-separated word of `t` starts and ends.
std::vector<std::pair<std::size_t, std::size_t>> word_spans(const std::u32string& t) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == U' ' || t[i] == U'\n') {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < t.size() && t[e] != U' ' && t[e] != U'\n') ++e;
        spans.emplace_back(i, e);
        i = e;
    }
    return spans;
}

// Each word of the speakable text, with the part of the original it maps
// back to.
std::vector<std::pair<std::string, std::string>> words_and_sources(const std::string& original,
                                                                   const SpeakableText& said) {
    const std::u32string out = u32(said.text), in = u32(original);
    std::vector<std::pair<std::string, std::string>> result;
    for (auto [i, e] : word_spans(out)) {
        auto [from, length] = said.to_original(i, e - i);
        EXPECT_LE(from + length, in.size());
        result.emplace_back(u8(out.substr(i, e - i)), u8(in.substr(from, length)));
    }
    return result;
}

std::vector<std::string> split(const std::string& s) {
    const std::u32string t = u32(s);
    std::vector<std::string> out;
    for (auto [i, e] : word_spans(t)) out.push_back(u8(t.substr(i, e - i)));
    return out;
}

struct Case {
    const char* original;
    const char* spoken;
    // For each word of `spoken`, what it stands for in `original`; empty
    // when the text is kept as it is (each word stands for itself).
    std::vector<std::string> sources;
};

void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original);
        const SpeakableText said = speakable(c.original);
        EXPECT_EQ(said.text, c.spoken);
        const auto words = words_and_sources(c.original, said);
        const std::vector<std::string> sources = c.sources.empty() ? split(c.spoken) : c.sources;
        ASSERT_EQ(words.size(), sources.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(words[i].second, sources[i]) << "word " << i << ": " << words[i].first;
    }
}

TEST(TextToSpeechNormalize, DatesAndTimes) {
    check({
        {"الاجتماع يوم 15/12/2026 الصبح",
         "الاجتماع يوم 15 ديسمبر 2026 الصبح",
         {"الاجتماع", "يوم", "15", "12", "2026", "الصبح"}},
        // Arabic-Indic digits, leading zeros, dashes; the full stop stays
        // with the year.
        {"اتولد ٠٥-٠٣-١٩٩٠.", "اتولد 5 مارس 1990.", {"اتولد", "٠٥", "٠٣", "١٩٩٠."}},
        {"التاريخ 2026-01-31", "التاريخ 31 يناير 2026", {"التاريخ", "31", "01", "2026"}},
        {"(15.8.2025)", "(15 أغسطس 2025)", {"(15", "8", "2025)"}},
        // Not dates: no month 13, a fraction, a day and month only.
        {"يوم 31/13/2026", "يوم 31/13/2026", {}},
        {"خد 3/4 الكمية", "خد 3/4 الكمية", {}},
        {"يوم 15/12 الصبح", "يوم 15/12 الصبح", {}},
        {"الساعة 10:30 ص", "الساعة 10 وَنُص صباحًا", {"الساعة", "10", "30", "ص"}},
        {"الساعة 9:15م", "الساعة 9 وَرُبع مساءً", {"الساعة", "9", "15", "م"}},
        {"على ٨:٠٠ بالليل", "على 8 بالظبط بالليل", {"على", "٨", "٠٠", "بالليل"}},
        {"الساعة 10:05", "الساعة 10 و5 دَقايِق", {"الساعة", "10", "05", "05"}},
        {"في 23:20:45 بالظبط",
         "في 23 و20 دَقِيقَة و45 ثانْيَة بالظبط",
         {"في", "23", "20", "20", "45", "45", "بالظبط"}},
        {"الساعة 7:45 PM", "الساعة 7 و45 دَقِيقَة مساءً", {"الساعة", "7", "45", "45", "PM"}},
        // Not times: 25 hours, one digit of minutes.
        {"النتيجة 25:30", "النتيجة 25:30", {}},
        {"النسبة 1:2", "النسبة 1:2", {}},
    });
}

TEST(TextToSpeechNormalize, NumbersAndPercentages) {
    check({
        {"زادت 3.5% في سنة", "زادت 3.5 في المية في سنة", {"زادت", "3.5", "%", "%", "في", "سنة"}},
        {"خصم ٥٠٪ على كله", "خصم 50 في المية على كله", {"خصم", "٥٠", "٪", "٪", "على", "كله"}},
        {"خصم ٪٥٠", "خصم 50 في المية", {"خصم", "٥٠", "٪", "٪"}},
        {"السكان 1,000,000 نسمة", "السكان 1000000 نسمة", {"السكان", "1,000,000", "نسمة"}},
        {"المبلغ ١٬٢٣٤٫٥ بس", "المبلغ 1234.5 بس", {"المبلغ", "١٬٢٣٤٫٥", "بس"}},
        {"الوزن 3,5 كيلو", "الوزن 3.5 كيلو", {"الوزن", "3,5", "كيلو"}},
        {"الوزن 12,75 كيلو", "الوزن 12.75 كيلو", {"الوزن", "12,75", "كيلو"}},
        // Not a decimal: a list, a group after more than three digits.
        {"الأرقام 1,2,3 بالترتيب", "الأرقام 1,2,3 بالترتيب", {}},
        {"العدد 1234,567", "العدد 1234,567", {}},
        {"عندي ١٢٣ كتاب", "عندي 123 كتاب", {"عندي", "١٢٣", "كتاب"}},
        {"عندي 123 كتاب", "عندي 123 كتاب", {}},
    });
}

TEST(TextToSpeechNormalize, Money) {
    check({
        {"دفعت $100 بس", "دفعت 100 دولار بس", {"دفعت", "100", "$", "بس"}},
        {"التذكرة 1,500.50$", "التذكرة 1500.50 دولار", {"التذكرة", "1,500.50", "$"}},
        {"التمن €50", "التمن 50 يورو", {"التمن", "50", "€"}},
        {"الفاتورة 100 ج.م شامل",
         "الفاتورة 100 جنيه مصري شامل",
         {"الفاتورة", "100", "ج.م", "ج.م", "شامل"}},
        {"الكيلو بـ 35ج", "الكيلو بـ 35 جنيه", {"الكيلو", "بـ", "35", "ج"}},
        {"التحويل EGP 250", "التحويل 250 جنيه مصري", {"التحويل", "250", "EGP", "EGP"}},
        {"التحويل 250 USD", "التحويل 250 دولار", {"التحويل", "250", "USD"}},
        {"العمرة 5000﷼", "العمرة 5000 ريال", {"العمرة", "5000", "﷼"}},
        {"الإيجار 20 SAR", "الإيجار 20 ريال سعودي", {"الإيجار", "20", "SAR", "SAR"}},
        // Already words: stays.
        {"التمن 100 جنيه", "التمن 100 جنيه", {}},
        // A code inside a word is no code.
        {"التحويل 250 USDT", "التحويل 250 USDT", {}},
    });
}

TEST(TextToSpeechNormalize, Symbols) {
    check({
        {"3 × 4 = 12", "3 في 4 يساوي 12", {"3", "×", "4", "=", "12"}},
        {"10÷2", "10 على 2", {"10", "÷", "2"}},
        {"5+3 كده", "5 زائد 3 كده", {"5", "+", "3", "كده"}},
        {"10 - 4 بس", "10 ناقص 4 بس", {"10", "-", "4", "بس"}},
        {"الحرارة −5° النهارده",
         "الحرارة سالب 5 درجة النهارده",
         {"الحرارة", "−", "5", "°", "النهارده"}},
        {"الحرارة -3 بالليل", "الحرارة سالب 3 بالليل", {"الحرارة", "-", "3", "بالليل"}},
        {"الحرارة 25°C", "الحرارة 25 درجة مِئَوية", {"الحرارة", "25", "°C", "°C"}},
        {"الحرارة 98℉", "الحرارة 98 درجة فَهْرِنْهايْت", {"الحرارة", "98", "℉", "℉"}},
        {"الغرفة №7", "الغرفة رقم 7", {"الغرفة", "№", "7"}},
        {"اتصل على +20 100", "اتصل على زائد 20 100", {"اتصل", "على", "+", "20", "100"}},
        // A range and a telephone number keep their hyphen.
        {"من 10-20 يوم", "من 10-20 يوم", {}},
        {"رقمي 010-1234", "رقمي 010-1234", {}},
        // Plus and equals away from numbers stay.
        {"أ + ب", "أ + ب", {}},
    });
}

TEST(TextToSpeechNormalize, OnlyArabicSentencesChange) {
    check({
        {"The meeting is on 15/12/2026 at 10:30 and costs $100 (3.5%).",
         "The meeting is on 15/12/2026 at 10:30 and costs $100 (3.5%).",
         {}},
        // Each sentence by its own letters.
        {"The price is $5. السعر $5.",
         "The price is $5. السعر 5 دولار.",
         {"The", "price", "is", "$5.", "السعر", "5", "$5."}},
        {"السعر $5\nPrice: $5", "السعر 5 دولار\nPrice: $5", {"السعر", "5", "$", "Price:", "$5"}},
        // A line with no letters reads like the one before.
        {"Total:\n3.5%", "Total:\n3.5%", {}},
        {"الإجمالي:\n3.5%", "الإجمالي:\n3.5 في المية", {"الإجمالي:", "3.5", "%", "%"}},
        // Digits inside a Latin word stay; an Arabic sentence with a
        // few English words is still Arabic.
        {"ملف mp3 وفيروس COVID-19 ونسخة v2.5", "ملف mp3 وفيروس COVID-19 ونسخة v2.5", {}},
        {"شغل الـ iPhone بـ $999",
         "شغل الـ iPhone بـ 999 دولار",
         {"شغل", "الـ", "iPhone", "بـ", "999", "$"}},
        {"", "", {}},
        {"كلام من غير أرقام خالص", "كلام من غير أرقام خالص", {}},
    });
}

TEST(TextToSpeechNormalize, OffsetsInsideAndPastTheText) {
    const SpeakableText said = speakable("خصم 3.5% فقط");  // "خصم 3.5 في المية فقط"
    // A word inside a copied stretch maps letter for letter.
    EXPECT_EQ(said.to_original(1, 2), (std::pair<std::size_t, std::size_t>{1, 2}));
    // Any part of a rewritten stretch stands for all of it.
    EXPECT_EQ(said.to_original(12, 2), (std::pair<std::size_t, std::size_t>{7, 1}));
    // A span across both: from its first to its last source.
    EXPECT_EQ(said.to_original(4, 12), (std::pair<std::size_t, std::size_t>{4, 4}));
    // Past the end: the original's end, nothing marked.
    EXPECT_EQ(said.to_original(500, 3), (std::pair<std::size_t, std::size_t>{12, 0}));
    EXPECT_EQ(speakable("").to_original(0, 3), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// Text made of fragments in every order, malformed bytes included: the
// pieces cover the speakable text without gaps and lead back inside the
// original (not always in order: "$5" is said "5 دولار"), and a copied
// piece is the original's own text.
TEST(TextToSpeechNormalize, PiecesCoverAnyText) {
    const std::vector<std::string> fragments = {
        "15/12/2026", "10:30", "3.5%", "1,000", ",",     "٫",        "٬",
        "$",          "€",     "ج.م",  "ج",     "EGP",   " ",        "−",
        "-",          "+",     "=",    "×",     "°C",    "№",        "ص",
        "AM",         "\n",    ". ",   "السعر", "price", "٣",        "0",
        "12",         "/",     ":",    "\xff",  "\xd8",  "\xe2\x82", "\xef\xbf\xbd",
        "mp3",
    };
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 2000; ++round) {
        std::string original;
        const int count = 1 + static_cast<int>(next() >> 16) % 12;
        for (int k = 0; k < count; ++k) original += fragments[(next() >> 16) % fragments.size()];
        SCOPED_TRACE(original);
        const SpeakableText said = speakable(original);
        const std::u32string out = u32(said.text), in = u32(original);
        std::size_t at = 0;
        for (const auto& p : said.pieces) {
            ASSERT_EQ(p.out, at);
            ASSERT_LE(p.original + p.original_length, in.size());
            if (p.copied) {
                ASSERT_EQ(p.out_length, p.original_length);
                // Digits may change their script and a decimal comma
                // become a point, nothing else.
                for (std::size_t k = 0; k < p.out_length; ++k) {
                    const char32_t a = out[p.out + k], b = in[p.original + k];
                    if (a != b) {
                        EXPECT_TRUE((a >= U'0' && a <= U'9' && b > 0x7f) ||
                                    (a == U'.' && (b == U',' || b == U'٫')))
                            << k;
                    }
                }
            }
            at += p.out_length;
        }
        ASSERT_EQ(at, out.size());
    }
}

// The real engine's word reports on the speakable text lead back to words
// the user wrote, including the rewritten ones.
TEST(TextToSpeechNormalize, EngineWordsLeadBackToTheUsersWords) {
    const std::string original = "الاجتماع 15/12/2026 الساعة 10:30 والتذكرة بـ $100 وخصم 3.5%.";
    const SpeakableText said = speakable(original);
    auto e = platform::make_speech_engine();
    e->select_voice("ar");
    std::mutex m;
    std::vector<std::pair<std::size_t, std::size_t>> heard;
    e->set_word_callback([&](std::size_t offset, std::size_t length) {
        std::lock_guard lock(m);
        if (length) heard.emplace_back(offset, length);
    });
    e->set_rate(400);
    e->queue_speech(said.text);
    e->run();
    std::lock_guard lock(m);
    const std::u32string in = u32(original);
    std::set<std::string> marked;
    for (auto [offset, length] : heard) {
        auto [from, n] = said.to_original(offset, length);
        ASSERT_LE(from + n, in.size());
        marked.insert(u8(in.substr(from, n)));
    }
    std::string all;
    for (const auto& w : marked) all += "[" + w + "] ";
    SCOPED_TRACE(all);
    // The words the engine says for the date, the amount and the
    // percentage mark what the user wrote in their place.
    for (const char* w : {"الاجتماع", "12", "الساعة", "30", "والتذكرة", "$", "%"})
        EXPECT_TRUE(marked.count(w)) << w;
    // Nothing marked is a part of the user's text that no word covers.
    for (const auto& w : marked) EXPECT_NE(utext::strip(w), "");
}

}  // namespace
