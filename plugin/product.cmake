# The plug-in's class and factory information as the scan metadata and the version resource
# state it. product_info.h and class_id.h hold the same values for the code; moduleinfo_check.cpp
# refuses to compile when the two disagree.
set(MORV_PRODUCT_NAME "MORV TESK 1.0")
set(MORV_VENDOR "MORV")
set(MORV_CLASS_VERSION "1.0")
set(MORV_CLASS_CATEGORY "Audio Module Class")
set(MORV_CLASS_NAME "MORV TESK 1.0")
set(MORV_SDK_VERSION "VST 3.7")
set(MORV_SUB_CATEGORIES "Instrument;Sampler")
set(MORV_CLASS_FLAGS 0)
set(MORV_CARDINALITY 2147483647)
set(MORV_CLASS_ID "6D2F9A413C5E4B179D8A61F20E47B35C")
set(MORV_FACTORY_URL "")
set(MORV_FACTORY_EMAIL "")
set(MORV_FACTORY_UNICODE false)
set(MORV_FACTORY_CLASSES_DISCARDABLE false)
set(MORV_FACTORY_COMPONENT_NON_DISCARDABLE false)

set(MORV_FILE_VERSION_COMMAS "1,0,0,104")
set(MORV_FILE_VERSION "1.0.0.104")
set(MORV_FILE_DESCRIPTION "MORV TESK 1.0 VST3 instrument")
set(MORV_MODULE_FILE "${MORV_PRODUCT_NAME}.vst3")
