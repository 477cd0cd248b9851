// The one place an error becomes the user's sentence.
#include <filesystem>
#include <system_error>

#include "blocks/helpers/user_error.h"
#include "text/bidi.h"
#include "text/utext.h"

namespace helpers {

using platform::Problem;

namespace {

// The sentence views a string literal, which lives as long as the program, so it can be handed out
// without a copy.
struct Row {
    Problem problem;
    std::string_view sentence;
};

// In the order of the enum; every problem but `other` has its row.
constexpr Row SENTENCES[] = {
    {Problem::no_speech_engine, "مفيش محرك أصوات على الجهاز"},
    {Problem::no_voice, "الصوت اللي اخترته مش موجود أو مش شغال. اختار صوت تاني من القايمة"},
    {Problem::no_sound_server,
     "مش لاقي خدمة الصوت على الجهاز، فمش هقدر أشغّل الكلام. اتأكد إن الصوت شغال، أو احفظ "
     "الكلام كملف"},
    {Problem::no_ffmpeg,
     "البرنامج محتاج FFmpeg عشان يحوّل الصوت والفيديو ومش لاقيه: نزّل FFmpeg وحطه جنب البرنامج "
     "أو في مسار النظام (PATH)"},
    {Problem::not_media, "الملف ده مش فيديو أو بايظ، ومقدرتش أقراه. جرّب ملف تاني"},
    {Problem::no_audio_stream, "الفيديو ده مفيهوش صوت، فمفيش حاجة تتطلّع منه"},
    {Problem::no_space, "مفيش مساحة كفاية على القرص"},
    {Problem::no_permission, "مفيش صلاحية للكتابة في الفولدر ده"},
    {Problem::folder_gone, "الفولدر ده مش موجود"},
};

}  // namespace

std::string_view problem_sentence(Problem problem) {
    for (const auto& row : SENTENCES)
        if (row.problem == problem) return row.sentence;
    // No row, as for Problem::other: the empty view tells user_error to use its general text.
    return {};
}

Problem problem_of(const std::exception& error) {
    // The pointer form of dynamic_cast gives null on a mismatch, so control falls to the next
    // test. A problem the error carries itself comes before one translated from its system code.
    if (auto* p = dynamic_cast<const platform::ProblemError*>(&error)) return p->problem();
    if (auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return platform::problem_of(f->code());
    if (auto* s = dynamic_cast<const std::system_error*>(&error))
        return platform::problem_of(s->code());
    return Problem::other;
}

std::string user_error(std::string_view prefix, const std::exception& error) {
    std::string out(prefix);
    if (auto sentence = problem_sentence(problem_of(error)); !sentence.empty())
        return out.append(sentence);
    const std::string technical = utext::strip(error.what());
    // A message the program wrote for the user is already the sentence.
    if (bidi::has_rtl(technical)) return out + technical;
    out.append(UNEXPECTED);
    // Isolated, so that a left-to-right message does not reorder the Arabic around it. With "✖ "
    // and "bad data" the result is "✖ ", UNEXPECTED, ": " and the message; a blank message drops
    // the colon too.
    if (!technical.empty()) out.append(": ").append(bidi::isolate(technical));
    return out;
}

std::string user_error(std::string_view prefix, const std::exception_ptr& error) {
    try {
        // Rethrowing is how the held exception is reached by type. It is undefined for a null
        // pointer, so null skips it and gets the general text below.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return user_error(prefix, e);
    } catch (...) {
        // Not a standard exception: there is no technical line to show.
    }
    return std::string(prefix).append(UNEXPECTED);
}

}  // namespace helpers
