/*
 * Gives each platform test a TGPApi client pointed at a TFakePlatform started for that test, plus
 * a temporary folder. SetUp starts the fake and copies its URLs, client id, secret and user
 * credentials into the client, so Login can run at once; a failed start or an invalid folder ends
 * the test before its body. AddJobWithPhotos seeds the fake with one job and its photos, and the
 * two log helpers search the client's LogAll lines. PlatformTlsTest runs the same fake with TLS,
 * and a test calls TrustTestRoot so the client accepts the fake's certificate.
 */
#pragma once
// A platform client wired to a fake platform of its own, for one test.

#include "FakePlatform.h"
#include "Obj.GPApi.h"
#include "TestSupport.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

class PlatformTest : public ::testing::Test {
protected:
  // ATls goes straight to the fake's constructor; PlatformTlsTest passes true.
  explicit PlatformTest(bool ATls = false) : Fake(ATls) {}

  void SetUp() override {
    // ASSERT in SetUp ends this test before its body runs, so no test talks to a fake that failed
    // to start.
    ASSERT_TRUE(Fake.Start());
    ASSERT_TRUE(Dir.isValid());
    Api.UrlAuth = Fake.UrlAuth();
    Api.UrlApi = Fake.UrlApi();
    Api.UrlUpload = Fake.UrlUpload();
    Api.ClientId = Fake.ClientId;
    Api.ClientSecret = Fake.ClientSecret;
    Api.SetUserCredentials(Fake.User, Fake.Password);
  }

  bool Login() { return Api.GetToken(); }

  // Small distinct photo contents.
  static QByteArray PhotoBytes(int AIndex) {
    QByteArray b = "JPEGDATA-" + QByteArray::number(AIndex) + '-';
    // For index 3 this gives "JPEGDATA-3-" followed by 221 'd' bytes, so each index differs in
    // both length and content; the fill letter repeats every 26 indexes.
    b += QByteArray(200 + AIndex * 7, char('a' + AIndex % 26));
    return b;
  }

  static quint32 Crc(const QByteArray &AData) {
    // zlib's CRC-32 of the whole array, seeded with zlib's initial value, for comparing with
    // checksums of the photo data.
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(AData.constData()), uInt(AData.size())));
  }

  // Job 77 with ACount photos "IMG_<n>.jpg", ids "p-<n>", in albums "Class 1A" / "Class 1B".
  void AddJobWithPhotos(int ACount) {
    Fake.AddJob({77, QStringLiteral("Spring School"), QStringLiteral("SPRING-77"), QStringLiteral("2024-03-01T10:00:00+01:00")});
    for (int i = 0; i < ACount; ++i) {
      TFakePlatform::TPhoto p;
      p.Id = QStringLiteral("p-%1").arg(i);
      p.JobId = 77;
      p.FileName = QStringLiteral("IMG_%1.jpg").arg(i);
      // Even indexes go to "Class 1A" and odd ones to "Class 1B"; indexes 0, 5, 10 and so on are
      // group photos, the rest individual.
      p.Album = i % 2 ? QStringLiteral("Class 1B") : QStringLiteral("Class 1A");
      p.Type = i % 5 == 0 ? QStringLiteral("group") : QStringLiteral("individual");
      p.Firstname = QStringLiteral("First%1").arg(i);
      p.Lastname = QStringLiteral("Last%1").arg(i);
      p.AccessCode = QStringLiteral("AC%1").arg(i);
      p.Data = PhotoBytes(i);
      Fake.AddPhoto(p);
    }
  }

  bool LogAllContains(const QString &AText) const {
    for (const QString &l : Api.LogAll)
      if (l.contains(AText)) return true;
    return false;
  }
  int LogAllCount(const QString &AText) const {
    int n = 0;
    for (const QString &l : Api.LogAll) n += l.contains(AText) ? 1 : 0;
    return n;
  }

  TFakePlatform Fake;
  TGPApi Api;
  QTemporaryDir Dir;
};

// The same over HTTPS, with the test certificate that no one trusts by default.
class PlatformTlsTest : public PlatformTest {
protected:
  PlatformTlsTest() : PlatformTest(true) {}

  void TrustTestRoot() {
    QFile cert(TFakePlatform::CertificatePath());
    ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
    // Replaces the client's CA list with the test root alone, which lets the TLS handshake with
    // the fake succeed.
    Api.CaCertificates = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
  }
};
