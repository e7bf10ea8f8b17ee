#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>

// Runs work on a thread of its own and hands its result to done on context's thread
// (the user-interface thread). When context is destroyed first, the result is dropped and
// the thread still ends on its own; it deletes itself, so a closed dialog never waits for it.
template <class Result>
void RunOnWorker(QObject* context, std::function<Result()> work, std::function<void(Result)> done) {
    auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)] { done(std::move(*result)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
