#include "config/device/records.h"

#include <algorithm>

#include "config/device/byte_order.h"

namespace tarvo::device {
namespace {

// Every byte of an image belongs to exactly one field or reserved gap.
template <std::size_t Size, typename Fields, typename Reserved>
consteval bool TilesExactly(const Fields& fields, const Reserved& reserved) {
  std::array<int, Size> owners{};
  auto claim = [&owners](ByteRange range) {
    if (range.offset + range.size > Size) {
      return false;
    }
    for (std::size_t i = range.offset; i < range.offset + range.size; ++i) {
      if (owners[i]++ != 0) {
        return false;
      }
    }
    return true;
  };
  for (const auto& field : fields) {
    if (!claim(field.Bytes())) {
      return false;
    }
  }
  for (const auto& range : reserved) {
    if (!claim(range)) {
      return false;
    }
  }
  return std::all_of(owners.begin(), owners.end(), [](int owner) { return owner == 1; });
}

static_assert(TilesExactly<kPresetRecordSize>(kPresetFields, kPresetReserved));
static_assert(TilesExactly<kDeviceRecordSize>(kDeviceFields, kDeviceReserved));

template <typename Record, std::size_t N>
void EncodeFields(const Record& record, const std::array<RecordField<Record>, N>& fields,
                  std::span<std::uint8_t> image) {
  for (const auto& field : fields) {
    for (std::size_t element = 0; element < field.count; ++element) {
      const std::size_t offset = field.offset + element * field.ElementSize();
      if (field.kind == FieldKind::kInt32) {
        StoreInt32(image, offset, field.GetInt32(record, element));
      } else {
        StoreDouble(image, offset, field.GetDouble(record, element));
      }
    }
  }
}

template <typename Record, std::size_t N>
void DecodeFields(std::span<const std::uint8_t> image, const std::array<RecordField<Record>, N>& fields,
                  Record& record) {
  for (const auto& field : fields) {
    for (std::size_t element = 0; element < field.count; ++element) {
      const std::size_t offset = field.offset + element * field.ElementSize();
      if (field.kind == FieldKind::kInt32) {
        field.SetInt32(record, LoadInt32(image, offset), element);
      } else {
        field.SetDouble(record, LoadDouble(image, offset), element);
      }
    }
  }
}

template <std::size_t Size>
void PutReserved(std::span<std::uint8_t> image, std::size_t offset,
                 const std::array<std::uint8_t, Size>& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <std::size_t Size>
void TakeReserved(std::span<const std::uint8_t> image, std::size_t offset,
                  std::array<std::uint8_t, Size>& bytes) {
  const auto first = image.begin() + static_cast<std::ptrdiff_t>(offset);
  std::copy(first, first + static_cast<std::ptrdiff_t>(Size), bytes.begin());
}

template <typename Record>
std::size_t ApplyPrefix(Record& record, std::span<const std::uint8_t> image) {
  auto merged = record.ToBytes();
  const std::size_t taken = std::min(image.size(), merged.size());
  std::copy_n(image.begin(), taken, merged.begin());
  record = Record::FromBytes(merged);
  return taken;
}

}  // namespace

PresetImage PresetRecord::ToBytes() const {
  PresetImage image{};
  EncodeFields(*this, kPresetFields, image);
  PutReserved(image, 4, Reserved4);
  PutReserved(image, 28, Reserved28);
  PutReserved(image, 92, Reserved92);
  PutReserved(image, 108, Reserved108);
  PutReserved(image, 132, Reserved132);
  PutReserved(image, 172, Reserved172);
  return image;
}

PresetRecord PresetRecord::FromBytes(std::span<const std::uint8_t, kPresetRecordSize> image) {
  PresetRecord record;
  DecodeFields(image, kPresetFields, record);
  TakeReserved(image, 4, record.Reserved4);
  TakeReserved(image, 28, record.Reserved28);
  TakeReserved(image, 92, record.Reserved92);
  TakeReserved(image, 108, record.Reserved108);
  TakeReserved(image, 132, record.Reserved132);
  TakeReserved(image, 172, record.Reserved172);
  return record;
}

std::size_t PresetRecord::ApplyBytes(std::span<const std::uint8_t> image) {
  return ApplyPrefix(*this, image);
}

DeviceImage DeviceRecord::ToBytes() const {
  DeviceImage image{};
  EncodeFields(*this, kDeviceFields, image);
  PutReserved(image, 44, Reserved44);
  PutReserved(image, 216, Reserved216);
  return image;
}

DeviceRecord DeviceRecord::FromBytes(std::span<const std::uint8_t, kDeviceRecordSize> image) {
  DeviceRecord record;
  DecodeFields(image, kDeviceFields, record);
  TakeReserved(image, 44, record.Reserved44);
  TakeReserved(image, 216, record.Reserved216);
  return record;
}

std::size_t DeviceRecord::ApplyBytes(std::span<const std::uint8_t> image) {
  return ApplyPrefix(*this, image);
}

}  // namespace tarvo::device
