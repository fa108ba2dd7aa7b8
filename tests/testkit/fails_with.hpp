#pragma once

// Expectations of a failure: of which nature, and what its message says.
//
//   EXPECT_TRUE(fails_with([&] { read(name); }, runtime_io_error, {"\"" + name + "\"", "empty"}));
//   EXPECT_TRUE(fails_with([&] { read(name); }, runtime_io_error, exactly(name + ": empty.")));

#include "support/failure.hpp"

#include <exception>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The whole message a failure must carry, for fails_with.
class ExactMessage {
public:
    explicit ExactMessage(std::string text) : text_(std::move(text)) {}
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

inline ExactMessage exactly(std::string text) {
    return ExactMessage(std::move(text));
}

namespace testkit_detail {

inline std::string described(const Failure& failure) {
    return "it failed as \"" + failure.nature() + "\" with \"" + failure.message() + "\"";
}

// Runs action; a Failure it throws is judged by judge(failure), which returns what is wrong with
// it or nothing.
template <class Action, class Judge>
::testing::AssertionResult judge_failure(Action&& action, std::string_view nature, Judge&& judge) {
    try {
        std::forward<Action>(action)();
    } catch (const Failure& failure) {
        if (failure.nature() != nature) {
            return ::testing::AssertionFailure()
                   << "expected a failure of nature \"" << nature << "\"; " << described(failure);
        }
        const std::string wrong = judge(failure.message());
        if (!wrong.empty()) {
            return ::testing::AssertionFailure() << wrong << "; " << described(failure);
        }
        return ::testing::AssertionSuccess();
    } catch (const std::exception& other) {
        return ::testing::AssertionFailure() << "expected a failure of nature \"" << nature
                                             << "\"; it threw another exception: " << other.what();
    }
    return ::testing::AssertionFailure()
           << "expected a failure of nature \"" << nature << "\"; it did not fail";
}

} // namespace testkit_detail

// Whether action() fails with a Failure of the given nature whose message holds every one of
// parts (none: any message).
template <class Action>
::testing::AssertionResult fails_with(Action&& action, std::string_view nature,
                                      std::initializer_list<std::string> parts = {}) {
    return testkit_detail::judge_failure(
        std::forward<Action>(action), nature, [&](const std::string& message) -> std::string {
            for (const std::string& part : parts) {
                if (message.find(part) == std::string::npos) {
                    return "expected a message holding \"" + part + "\"";
                }
            }
            return {};
        });
}

// Whether action() fails with a Failure of the given nature and exactly the given message.
template <class Action>
::testing::AssertionResult fails_with(Action&& action, std::string_view nature,
                                      const ExactMessage& message) {
    return testkit_detail::judge_failure(
        std::forward<Action>(action), nature, [&](const std::string& got) -> std::string {
            return got == message.text() ? std::string()
                                         : "expected the message \"" + message.text() + "\"";
        });
}

} // namespace velmora
