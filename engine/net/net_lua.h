#pragma once
// Script registration of the HTTP request, the one registration of the type (the download manager's
// requests use it too). Call before the first environment opens; it registers AsyncOperation, its
// base, with it, so step routines can wait on a request. Calling again changes nothing.

namespace nuvo {

// HttpRequest: `HttpRequest.Get(url)` starts a GET whose body is kept in memory; a script waits
// on it (Coroutine_Runner, step objects) and reads url, text, bytes, status, error,
// isNetworkError, isDone and progress.
void RegisterHttpRequestLua();

}  // namespace nuvo
