#pragma once
// A sound asset: the bytes of a WAV or Ogg Vorbis file as the bundle stores them. It is decoded by
// the audio module the first time it plays (or its length is asked), into the playback device's
// format; a clip that cannot be decoded stays silent and says why once.

#include <memory>
#include <string>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"
#include "engine/io/bytes.h"

namespace nuvo {

struct DecodedAudio;  // the audio module's decoded samples (engine/audio)

class AudioClip : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::AudioClip;

  AudioClip(std::string name, Bytes encoded) : Object(std::move(name)), encoded_(std::move(encoded)) {}

  const Bytes& Encoded() const { return encoded_; }
  // "wav", "ogg" or "" by the file's first bytes (a clip of another kind cannot play).
  std::string Kind() const;

  // Filled by the audio module on first use; empty until then (or when decoding failed: see DecodeFailed).
  const std::shared_ptr<DecodedAudio>& Decoded() const { return decoded_; }
  void SetDecoded(std::shared_ptr<DecodedAudio> decoded) { decoded_ = std::move(decoded); }
  bool DecodeFailed() const { return decodeFailed_; }
  void SetDecodeFailed() { decodeFailed_ = true; }

 private:
  Bytes encoded_;
  std::shared_ptr<DecodedAudio> decoded_;
  bool decodeFailed_ = false;
};

}  // namespace nuvo
