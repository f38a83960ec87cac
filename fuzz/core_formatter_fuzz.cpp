// Arbitrary bytes read back through both binary formatters: every read must
// end in a value, a short count or an EReadError, never in a crash. Outside
// data comes through them: the coded strings of users and groups on the link,
// the size-prefixed blocks of the user-information stream; here every read
// operation is tried in any order, beyond the orders those readers use today.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Serialisation.h"
#include "platform/Exceptions.h"

namespace core_formatter_fuzz_detail {

void Lire(TCustomFormatter& f, const std::uint8_t* ops, std::size_t nOps) {
  char tampon[64];
  for (std::size_t i = 0; i < nOps && f.OctetsRestants() > 0; ++i) {
    try {
      switch (ops[i] % 13) {
        case 0: {
          bool v;
          f.LireBooleen(v);
          break;
        }
        case 1: {
          char v;
          f.LireCaractere(v);
          break;
        }
        case 2: {
          std::uint8_t v;
          f.LireOctet(v);
          break;
        }
        case 3: {
          std::int64_t v;
          f.LireInt64(v);
          break;
        }
        case 4: {
          std::int16_t v;
          f.LireSmallInt(v);
          break;
        }
        case 5: {
          std::int32_t v;
          f.LireEntier(v);
          break;
        }
        case 6: {
          double v;
          f.LireDouble(v);
          break;
        }
        case 7: {
          std::uint16_t v;
          f.LireWord(v);
          break;
        }
        case 8: {
          std::uint32_t v;
          f.LireCardinal(v);
          break;
        }
        case 9: {
          std::string s;
          f.LireChaine(s);
          break;
        }
        case 10: {
          TMemoryStream m;
          f.LireFlux(&m);
          break;
        }
        case 11:
          f.LireBloc(tampon, static_cast<std::int32_t>(ops[i] % sizeof tampon));
          break;
        default: {
          TCustomSerializable o;
          o.Lire(&f, nullptr);
          break;
        }
      }
    } catch (const EReadError&) {
    }
  }
}

}  // namespace core_formatter_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t nOps = 1 + (data[1] % 32);
  if (size < 2 + nOps) return 0;
  const std::uint8_t* ops = data + 2;
  TMemoryStream flux;
  flux.WriteBuffer(data + 2 + nOps, static_cast<std::int32_t>(size - 2 - nOps));
  flux.SetPosition(0);
  if (mode & 1) {
    TBinaryFormatterWithSize f(&flux);
    f.Strict = (mode & 2) != 0;
    core_formatter_fuzz_detail::Lire(f, ops, nOps);
  } else {
    TBinaryFormatter f(&flux);
    f.Strict = (mode & 2) != 0;
    core_formatter_fuzz_detail::Lire(f, ops, nOps);
  }
  return 0;
}
