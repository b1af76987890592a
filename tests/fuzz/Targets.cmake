# The fuzz targets and the layer each links: the layer of what it reads.
set(ZELBO_FUZZ_TARGETS
  fuzz_doc_file:zelbo_document
  fuzz_item_text:zelbo_document
  fuzz_job_file:zelbo_job
  fuzz_csv:zelbo_core
  fuzz_options:zelbo_core
  fuzz_markup:zelbo_render
  fuzz_image_comment:zelbo_job
  fuzz_codes:zelbo_render
  fuzz_template_render:zelbo_render
  fuzz_http_answer:zelbo_platform
  fuzz_gp_json:zelbo_platform)
