/*
 * Remembers, for each of seven web view events, the ids of the listeners added here, so that the
 * matching remove call takes off those and leaves other subscribers alone. Each add and remove
 * pair must name the same event and the same list, because an id belongs to the event that issued
 * it. GetValueByKey and GenUUID are static and touch none of these lists.
 */
#include "components/custom_web_pane.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>


namespace {

// Subscribes and notes the id: the Add half of every row.
template <class Event, class Callback>
void Subscribe(Event& event, std::vector<int>& list, Callback callback) {
  // The id is the only handle for removing the callback later, so it is stored at once.
  list.push_back(event.AddListener(std::move(callback)));
}

// Unsubscribes every id of the list once, in list order, then empties it: the RemoveAll half.
template <class Event>
void UnsubscribeAll(Event& event, std::vector<int>& list) {
  // Emptying the list afterwards makes a second call do nothing.
  for (const int id : list) event.RemoveListener(id);
  list.clear();
}

}  // namespace

void CustomWebPane::AddPageStartedListener(PageStartedCallback callback) {
  Subscribe(onPageStarted, pageStartedList, std::move(callback));
}
void CustomWebPane::RemoveAllStartedListener() { UnsubscribeAll(onPageStarted, pageStartedList); }

void CustomWebPane::AddPageFinishedListener(PageFinishedCallback callback) {
  Subscribe(onPageFinished, pageFinishedList, std::move(callback));
}
void CustomWebPane::RemoveAllPageFinishedListener() { UnsubscribeAll(onPageFinished, pageFinishedList); }

void CustomWebPane::AddPageErrReceivedListener(PageErrReceivedCallback callback) {
  Subscribe(onPageErrReceived, pageErrReceivedList, std::move(callback));
}
void CustomWebPane::RemoveAllPageErrReceivedListener() { UnsubscribeAll(onPageErrReceived, pageErrReceivedList); }

void CustomWebPane::AddMessageReceivedListener(MessageReceivedCallback callback) {
  Subscribe(onMessageReceived, messageReceivedList, std::move(callback));
}
void CustomWebPane::RemoveAllMessageReceivedListener() { UnsubscribeAll(onMessageReceived, messageReceivedList); }

void CustomWebPane::AddShouldCloseListener(ShouldCloseCallback callback) {
  Subscribe(onShouldClose, shouldCloseList, std::move(callback));
}
void CustomWebPane::RemoveAllShouldCloseListener() { UnsubscribeAll(onShouldClose, shouldCloseList); }

void CustomWebPane::AddKeyCodeReceivedListener(KeyCodeReceivedCallback callback) {
  Subscribe(onKeyCodeReceived, keyCodeReceivedList, std::move(callback));
}
void CustomWebPane::RemoveAllKeyCodeReceivedListener() { UnsubscribeAll(onKeyCodeReceived, keyCodeReceivedList); }

void CustomWebPane::AddOrientationChangedListener(OrientationChangedCallback callback) {
  Subscribe(onOrientationChanged, orientationChangedList, std::move(callback));
}
void CustomWebPane::RemoveAllOrientationChangedListener() {
  UnsubscribeAll(onOrientationChanged, orientationChangedList);
}

std::string CustomWebPane::GetValueByKey(const nuvo::WebMessage& message, const std::string& key) {
  const auto it = message.args.find(key);
  // Only a missing key throws; an argument that is present but empty is returned as an empty
  // string.
  if (it == message.args.end()) throw std::out_of_range("the message has no argument \"" + key + "\"");
  return it->second;
}

std::string CustomWebPane::GenUUID() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so each turn asks for the rest, after those
    // already received.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    // A signal interrupted the call before it gave any bytes; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "no random bytes for an identifier");
    got += static_cast<std::size_t>(n);
  }
  // The high half of byte 6 becomes 4, so 0xAB turns into 0x4B and the 13th digit is always 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become 10, so 0xFF turns into 0xBF and the 17th digit is 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (const std::uint8_t b : bytes) {
    // High half first: 0x4B is written "4b". Sixteen bytes give the 32 digits, with no dashes.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}
