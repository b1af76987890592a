#pragma once
// The job the export comparison and the preview benchmark run on: people in
// 4 albums, one 24-megapixel individual photo each and a 24-megapixel group
// photo per album, and the composite template only.

#include "Obj.DemoJob.h"

#include <algorithm>

inline TDemoJob::TOptions ExportJobOptions(int APeople) {
  TDemoJob::TOptions options;
  options.Albums = 4;
  options.PeoplePerAlbum = std::max(1, APeople / 4);
  options.PhotosPerPerson = 1;
  options.GroupPhotoSize = {6000, 4000};
  options.IndivPhotoSize = {4000, 6000};
  options.DistinctPhotos = 8;
  options.IdCardTemplate = false;
  options.JpegQuality = 92;
  return options;
}
