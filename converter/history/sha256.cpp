/*
 * Computes SHA-256 through six libcrypto functions looked up at run time, with the OpenSSL headers
 * giving their types. The first call of cryptoLibrary loads the function table once for the whole
 * process, and every digest works through that table. Only begin handles a library that did not
 * load: the destructor, add and finish use the table unchecked, which holds because an object
 * exists only after a successful load.
 */
#include "converter/history/sha256.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <new>
#include <optional>

#include "runtime/platform/shared_library.h"

namespace converter {
namespace {

struct CryptoLibrary {
  decltype(&::EVP_MD_CTX_new) md_ctx_new;
  decltype(&::EVP_MD_CTX_free) md_ctx_free;
  decltype(&::EVP_sha256) sha256;
  decltype(&::EVP_DigestInit_ex) digest_init_ex;
  decltype(&::EVP_DigestUpdate) digest_update;
  decltype(&::EVP_DigestFinal_ex) digest_final_ex;
};

using Loaded = runtime::platform::LoadedFunctions<CryptoLibrary>;

// Two steps, so that the argument is expanded before # quotes it: an OPENSSL_SHLIB_VERSION of 3
// gives "3", where TALLYVERSE_TEXT alone would give the macro's name.
#define TALLYVERSE_TEXT(x) #x
#define TALLYVERSE_VALUE_TEXT(x) TALLYVERSE_TEXT(x)

Loaded load() {
  Loaded loaded;
  // The soname of the release the headers are of: OpenSSL keeps its ABI
  // within a major release, whose number the soname carries.
  const std::string name = "libcrypto.so." TALLYVERSE_VALUE_TEXT(OPENSSL_SHLIB_VERSION);
  const std::optional<runtime::platform::SharedLibrary> library =
      runtime::platform::SharedLibrary::open(name, loaded.why);
  if (!library) return loaded;
  CryptoLibrary crypto{};
  bool all = true;
  // The call stands before && all, so every symbol is still looked up after one has failed.
  all = library->take("EVP_MD_CTX_new", crypto.md_ctx_new, loaded.why) && all;
  all = library->take("EVP_MD_CTX_free", crypto.md_ctx_free, loaded.why) && all;
  all = library->take("EVP_sha256", crypto.sha256, loaded.why) && all;
  all = library->take("EVP_DigestInit_ex", crypto.digest_init_ex, loaded.why) && all;
  all = library->take("EVP_DigestUpdate", crypto.digest_update, loaded.why) && all;
  all = library->take("EVP_DigestFinal_ex", crypto.digest_final_ex, loaded.why) && all;
  if (all) loaded.functions = crypto;
  return loaded;
}

const CryptoLibrary* cryptoLibrary(std::string* why) {
  // Initialized once, even with threads racing here; a failed load is kept too and not tried
  // again.
  static const Loaded loaded = load();
  return loaded.functionsOr(why);
}

EVP_MD_CTX* contextOf(void* context) {
  return static_cast<EVP_MD_CTX*>(context);
}

}  // namespace

std::unique_ptr<Sha256> Sha256::begin(std::string* why) {
  const CryptoLibrary* crypto = cryptoLibrary(why);
  if (crypto == nullptr) return nullptr;
  EVP_MD_CTX* context = crypto->md_ctx_new();
  // An in-memory digest of a built-in algorithm fails only for want of
  // memory.
  if (context == nullptr) throw std::bad_alloc();
  // Owned before the init below, so a throw there still frees the context.
  std::unique_ptr<Sha256> digest(new Sha256(context));
  if (crypto->digest_init_ex(context, crypto->sha256(), nullptr) != 1) throw std::bad_alloc();
  return digest;
}

Sha256::~Sha256() {
  cryptoLibrary(nullptr)->md_ctx_free(contextOf(context_));
}

void Sha256::add(std::string_view bytes) {
  if (cryptoLibrary(nullptr)->digest_update(contextOf(context_), bytes.data(), bytes.size()) != 1) {
    throw std::bad_alloc();
  }
}

std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (cryptoLibrary(nullptr)->digest_final_ex(contextOf(context_), digest, &length) != 1) {
    throw std::bad_alloc();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: the byte 0xba gives digits 11 and 10, "ba".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

std::string Sha256::of(std::string_view bytes, std::string* why) {
  const std::unique_ptr<Sha256> digest = begin(why);
  if (!digest) return {};
  digest->add(bytes);
  return digest->finish();
}

}  // namespace converter
