// The answers of the simulation mode, shaped like the platform's.

#include "Obj.GPApi.h"

// Simulated token answer: a bearer token valid for 3600 seconds plus a refresh token, shaped so
// that simulation mode parses it like a real login answer.
QByteArray TGPApi::SampleTokenAnswer() {
  return QByteArrayLiteral(
      "{\"access_token\": \"SIMULATEDTOKEN0123456789\", \"token_type\": \"bearer\", \"expires_in\": 3600,"
      " \"refresh_token\": \"SIMULATEDREFRESH\"}");
}

// Two jobs with string ids. The galleries and photo records below all belong to job 1002.
QByteArray TGPApi::SampleJobsAnswer() {
  return QByteArrayLiteral("[{\"id\": \"1001\", \"name\": \"Sample School 2021\", \"internal_name\": \"S-2021\","
                           " \"created\": \"2021-12-15T08:12:16-05:00\"},"
                           " {\"id\": \"1002\", \"name\": \"Sample School 2022\", \"internal_name\": \"S-2022\","
                           " \"created\": \"2022-02-15T06:57:37-05:00\"}]");
}

// Two galleries of job 1002, with photo counts given as strings. Their names match the albums used
// in the sample CSV.
QByteArray TGPApi::SampleGalleriesAnswer() {
  return QByteArrayLiteral("[{\"id\": \"3411001\", \"name\": \"Class 1A\", \"description\": \"\", \"job_id\": \"1002\","
                           " \"photo_count\": \"2\"},"
                           " {\"id\": \"3411002\", \"name\": \"Class 1B\", \"description\": \"\", \"job_id\": \"1002\","
                           " \"photo_count\": \"1\"}]");
}

// A header row and three photo rows, each ended by CRLF and each with a trailing comma. The group
// row leaves the name, access code and barcode fields empty.
QByteArray TGPApi::SampleCsv() {
  return QByteArrayLiteral(
      "\"Photo\",\"Photo ID\",\"Type\",\"IndexPhoto\",\"Album\",\"Firstname\",\"Lastname\",\"Access Code\","
      "\"Barcode\",\r\n"
      "CAM001_1.jpg,a1b2-0001,group,1,Class 1A,,,,,\r\n"
      "CAM002_1.jpg,a1b2-0002,individual,1,Class 1A,Ann,Smith,AC0002,1000002,\r\n"
      "CAM003_1.jpg,a1b2-0003,individual,1,Class 1B,Ben,Jones,AC0003,1000003,\r\n");
}

// One photo record for APhotoId, which fills the id, the name, the file name DLTST<id>.jpg and
// both simulated URLs. The file_crc field is left empty.
QByteArray TGPApi::SamplePhotoRecord(const QString &APhotoId) {
  return QStringLiteral("{\"id\": \"%1\", \"job_id\": \"1002\", \"gallery_id\": \"3411001\", \"type\": \"individual\","
                        " \"name\": \"%1\", \"description\": \"\", \"file_name\": \"DLTST%1.jpg\","
                        " \"file_crc\": \"\", \"file_size\": \"1\", \"width\": \"1\", \"height\": \"1\","
                        " \"visible\": true, \"created\": \"2022-02-15T06:57:37-05:00\","
                        " \"modified\": \"2022-02-15T06:57:37-05:00\","
                        " \"url\": {\"original\": \"simulated://%1\", \"thumbnail\": \"simulated://t/%1\"}}")
      .arg(APhotoId)
      .toUtf8();
}
