/*
 * Reduces a system error code to a Problem by walking a small table from the top; the first match
 * wins.
 */
#include "platform/problem.h"

#include <utility>

namespace platform {

Problem problem_of(std::error_code code) {
    // Compared as portable conditions, so Windows' own codes match too.
    static const std::pair<std::errc, Problem> CAUSES[] = {
        {std::errc::no_space_on_device, Problem::no_space},
        {std::errc::file_too_large, Problem::no_space},
        {std::errc::permission_denied, Problem::no_permission},
        {std::errc::operation_not_permitted, Problem::no_permission},
        {std::errc::read_only_file_system, Problem::no_permission},
        {std::errc::no_such_file_or_directory, Problem::folder_gone},
        {std::errc::not_a_directory, Problem::folder_gone},
    };
    // Comparing with an errc asks the code's own category whether the two are equivalent, not
    // whether the numbers are equal.
    for (const auto& [cause, problem] : CAUSES)
        if (code == cause) return problem;
    // A code of zero (success) ends here too.
    return Problem::other;
}

}  // namespace platform
