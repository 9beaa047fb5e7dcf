#pragma once

#include "util/background.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs fn on the global thread pool, as background work (see Background), and resumes the awaiting coroutine
// on its own thread with fn's result. The result is moved out, never copied or kept elsewhere, so a large
// result is released by whoever holds it last (for the catalogue: the database worker), not by the thread
// that waited. An exception thrown by fn is rethrown to the awaiting coroutine.
//
// Callers pass a named lambda (offThread(std::move(work))), never one written inside the co_await
// expression: GCC 12 destroys a capturing lambda temporary of a co_await expression twice.
template<typename F> auto offThread(F fn) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    struct Box
    {
        std::optional<R> value;
        std::exception_ptr error;
    };
    auto box = std::make_shared<Box>();
    // Built outside the co_await expression: GCC 12 destroys a capturing lambda made inside one twice.
    QFuture<void> done = QtConcurrent::run([box, fn = std::move(fn)]() mutable {
        Background::yieldToForeground();
        try {
            box->value.emplace(fn());
        } catch (...) {
            box->error = std::current_exception();
        }
    });
    co_await done;
    if (box->error) std::rethrow_exception(box->error);
    co_return std::move(*box->value);
}
