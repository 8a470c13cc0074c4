/*
 * Queues messages addressed by object name and method, and hands them over when Deliver is called.
 * Sending only stores the message under the lock, so it can happen on any thread; the lookup and
 * the handler run on the thread that calls Deliver. Messages go out in the order they were sent.
 */
#include "engine/core/native_messages.h"

#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/traced_error.h"

namespace nuvo {
namespace {

struct Message {
  std::string object;
  std::string method;
  std::string text;
};

struct Queue {
  std::mutex mutex;
  std::deque<Message> messages;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

void DeliverOne(const Message& m) {
  GameObject* target = GameObject::Find(m.object);
  if (target == nullptr) {
    Log::Warning("Native message " + m.method + " dropped: no active scene object named '" + m.object + "'");
    return;
  }
  for (const auto& component : target->Components()) {
    const Component::MessageHandler* handler = component->FindMessageHandler(m.method);
    if (handler == nullptr) continue;
    // A handler's std::exception is logged here so that the rest of the batch still gets
    // delivered.
    try {
      (*handler)(m.text);
    } catch (const std::exception& e) {
      Log::Exception(e.what(), TraceOf(e, "in native message " + m.method + " to '" + m.object + "'"));
    }
    // Only the first component with a matching handler gets the message, even if it threw.
    return;
  }
  Log::Warning("Native message dropped: scene object '" + m.object + "' has no method '" + m.method + "'");
}

}  // namespace

void NativeMessages::SendMessage(std::string objectName, std::string method, std::string text) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.messages.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void NativeMessages::Deliver() {
  std::deque<Message> batch;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // Taking the batch out lets handlers run unlocked, so they can call SendMessage without
    // deadlock. What they send waits for the next Deliver.
    batch.swap(q.messages);
  }
  for (const Message& m : batch) DeliverOne(m);
}

std::size_t NativeMessages::Pending() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.messages.size();
}

void NativeMessages::Clear() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.messages.clear();
}

}  // namespace nuvo
