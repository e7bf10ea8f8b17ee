#pragma once

#include <string>

// Receives every activity-log entry that passes its log's threshold, for the application log
// in the database. Enqueue is called from any thread, before the host log's lock is taken,
// and must not block for long; the queue stamps the time and may drop the entry.
class IAppLogQueue {
public:
    virtual ~IAppLogQueue() = default;
    virtual void Enqueue(const std::string& strHost, const std::string& strAddress, int nLevel,
                         const std::string& strText) = 0;
};

// The process-wide queue new activity logs hand their entries to; null means none.
// The queue must outlive every log created while it was set.
void SetAppLogQueue(IAppLogQueue* pQueue);
IAppLogQueue* GetAppLogQueue();
