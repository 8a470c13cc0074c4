#pragma once
// Script registration of the HTTP request. Call once at start, after the engine's core types
// (nuvo::RegisterEngineTypesForLua), so that the request is linked to AsyncOperation and step
// routines can wait on it; calling again, or after another registration of the type, changes nothing.

namespace nuvo {

// HttpRequest: `HttpRequest.Get(url)` starts a GET whose body is kept in memory; a script waits
// on it (Coroutine_Runner, step objects) and reads url, text, bytes, status, error,
// isNetworkError, isDone and progress.
void RegisterHttpRequestLua();

}  // namespace nuvo
