// The SHA-256 digest of a capture's bytes, which the quote database keeps
// to know a capture it has loaded already. Computed by libcrypto (OpenSSL,
// which libxlsxwriter brings too), loaded the first time a digest is begun
// (runtime/platform/shared_library.h), never before the program starts.
//
//   std::string why;
//   std::unique_ptr<Sha256> digest = Sha256::begin(&why);   // nullptr: why says
//   digest->add("ab");  digest->add("c");
//   digest->finish()
//     -> "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace converter {

class Sha256 {
 public:
  // A new digest of no bytes yet; nullptr where libcrypto cannot be loaded
  // (why: "libcrypto.so.3: cannot open shared object file: ...").
  static std::unique_ptr<Sha256> begin(std::string* why = nullptr);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // The next bytes of the text being digested.
  void add(std::string_view bytes);
  // The digest of every byte added, as 64 lower-case hexadecimal digits.
  // The digest takes no call after this one.
  std::string finish();

  // The digest of one text at once; "" with why set where libcrypto cannot
  // be loaded.
  //   of("") -> "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
  static std::string of(std::string_view bytes, std::string* why = nullptr);

 private:
  explicit Sha256(void* context) : context_(context) {}
  void* context_;  // libcrypto's EVP_MD_CTX
};

}  // namespace converter
