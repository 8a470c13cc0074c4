#pragma once
// Script registration of the HTTP request, the one registration of the type (the download manager's
// requests use it too), run by the net module (register_net.h). AsyncOperation, its base, is
// registered with it when it is not yet, so step routines can wait on a request.

namespace nuvo {

// HttpRequest: `HttpRequest.Get(url)` starts a GET whose body is kept in memory; a script waits
// on it (Coroutine_Runner, step objects) and reads url, text, bytes, status, error,
// isNetworkError, isDone and progress.
void RegisterHttpRequestLua();

}  // namespace nuvo
