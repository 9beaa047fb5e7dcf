#pragma once

#include "db/db_connection.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a task or a database job to its end in a nested event loop and gives its result, rethrowing
// its exception (tests only).
template<typename Awaitable> auto wait(Awaitable &&awaitable)
{
    using T = QCoro::detail::awaitable_return_type_t<std::decay_t<Awaitable>>;
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::forward<Awaitable>(awaitable);
                result = true;
            } else {
                result = co_await std::forward<Awaitable>(awaitable);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto task = runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
