#pragma once
// The web view the game's scripts create and drive: the platform's WebView, plus listeners that
// scripts add to its seven events and remove again per event (only those added this way), a
// message argument by its name, and a new random identifier.

#include <functional>
#include <string>
#include <vector>

#include "engine/webview/web_view.h"

class CustomWebPane : public nuvo::WebView {
 public:
  using PageStartedCallback = std::function<void(nuvo::WebView*, std::string)>;
  using PageFinishedCallback = std::function<void(nuvo::WebView*, int, std::string)>;
  using PageErrReceivedCallback = std::function<void(nuvo::WebView*, int, std::string)>;
  using MessageReceivedCallback = std::function<void(nuvo::WebView*, nuvo::WebMessage)>;
  using ShouldCloseCallback = std::function<bool(nuvo::WebView*)>;
  using KeyCodeReceivedCallback = std::function<void(nuvo::WebView*, int)>;
  using OrientationChangedCallback = std::function<void(nuvo::WebView*, nuvo::DisplayOrientation)>;

  void AddPageStartedListener(PageStartedCallback callback);
  void RemoveAllStartedListener();
  void AddPageFinishedListener(PageFinishedCallback callback);
  void RemoveAllPageFinishedListener();
  void AddPageErrReceivedListener(PageErrReceivedCallback callback);
  void RemoveAllPageErrReceivedListener();
  void AddMessageReceivedListener(MessageReceivedCallback callback);
  void RemoveAllMessageReceivedListener();
  void AddShouldCloseListener(ShouldCloseCallback callback);
  void RemoveAllShouldCloseListener();
  void AddKeyCodeReceivedListener(KeyCodeReceivedCallback callback);
  void RemoveAllKeyCodeReceivedListener();
  void AddOrientationChangedListener(OrientationChangedCallback callback);
  void RemoveAllOrientationChangedListener();

  // The argument `key` of the message, unchanged; throws std::out_of_range naming the key when the
  // message has none (a script error for a script caller).
  static std::string GetValueByKey(const nuvo::WebMessage& message, const std::string& key);
  // A random (version 4) UUID as 32 lower-case hexadecimal digits, from the system's random source.
  static std::string GenUUID();

 private:
  // Per event, the listener ids of the callbacks added through this class, in the order added.
  std::vector<int> pageStartedList;
  std::vector<int> pageFinishedList;
  std::vector<int> pageErrReceivedList;
  std::vector<int> messageReceivedList;
  std::vector<int> shouldCloseList;
  std::vector<int> keyCodeReceivedList;
  std::vector<int> orientationChangedList;
};
