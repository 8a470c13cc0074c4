#pragma once
// A display component that reads the device's location service once when it starts and shows
// each step of that, and the reading, in its text control. It has no link to the hub.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/location/location_service.h"
#include "engine/ui/text.h"

class GPSManager : public nuvo::Behaviour {
 public:
  // The text control that shows the progress and the result (set in the scene).
  nuvo::Ref<nuvo::Text> txt;

  void Start() override;

  // The text of one reading: "Location: rn纬度：…rn经度：…" (the "rn" are two letters, not a line break).
  static std::string LocationText(const nuvo::LocationInfo& info);
  // The platform's default number form: the shortest text that reads back as the same number.
  static std::string NumberText(double value);
  static std::string NumberText(float value);

 private:
  nuvo::Routine StartGPS();
  void Show(const std::string& text);
};
