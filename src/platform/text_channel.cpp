#include "platform/text_channel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/settings.h"

namespace dz {

// A minimal channel: the screen or a plain file.  Printers and the safe
// replace-on-close are added by the report writers' work.
struct TextChannel::Sink {
  FILE* file = nullptr;  // null: the console
};

TextChannel::TextChannel(Console& console, const Settings& settings)
    : console_(console), settings_(settings) {}

TextChannel::~TextChannel() {
  if (sink_ && sink_->file) std::fclose(sink_->file);
}

bool TextChannel::Open(std::string_view name) {
  if (sink_) Close();
  name_ = std::string(name);
  failed_ = false;
  reported_ = false;
  sink_ = std::make_unique<Sink>();
  if (name_ == "CON") return true;
  sink_->file = std::fopen(name_.c_str(), "wb");
  if (!sink_->file) {
    Fail(std::strerror(errno));
    return false;
  }
  return true;
}

void TextChannel::Write(std::string_view text) {
  if (!sink_ || failed_) return;
  if (!sink_->file) {
    console_.Write(text);
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), sink_->file) != text.size()) Fail(std::strerror(errno));
}

void TextChannel::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextChannel::WriteInstrumentText(std::string_view raw) {
  if (IsConsole()) {
    std::string shown(raw);
    for (char& c : shown) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) c = '?';
    }
    Write(shown);
  } else {
    Write(raw);
  }
}

bool TextChannel::Close() {
  if (!sink_) return !failed_;
  if (sink_->file && std::fclose(sink_->file) != 0) Fail(std::strerror(errno));
  sink_.reset();
  return !failed_;
}

bool TextChannel::IsOpen() const { return sink_ != nullptr; }
bool TextChannel::Failed() const { return failed_; }
bool TextChannel::IsConsole() const { return sink_ && !sink_->file; }

void TextChannel::Fail(const std::string& reason) {
  failed_ = true;
  if (reported_) return;
  reported_ = true;
  console_.SetTextAttribute(140);
  console_.WriteLine("  Greska pri pisanju " + name_ + ": " + reason);
  console_.SetTextAttribute(14);
  (void)settings_;
}

}  // namespace dz
