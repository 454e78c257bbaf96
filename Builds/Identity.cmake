# The plug-in's identity: every name, code, version and address that a host,
# an installer or the editor shows comes from here and from nowhere else.
set(TAMSEL_PRODUCT_NAME      "TAMSEL")
set(TAMSEL_COMPANY_NAME      "ORVANE AUDIO")
set(TAMSEL_DESCRIPTION       "TAMSEL")
set(TAMSEL_SUMMARY           "A de-esser that turns down the hissing s, sh and t sounds of a voice and leaves the rest of it untouched.")
set(TAMSEL_VERSION           "1.5.0")
set(TAMSEL_MANUFACTURER_CODE "Orvn")
set(TAMSEL_PLUGIN_CODE       "Tmsl")
set(TAMSEL_VST3_CATEGORIES   "Fx" "Dynamics")
set(TAMSEL_AAX_CATEGORY      "AAX_ePlugInCategory_Dynamics")
set(TAMSEL_AAX_IDENTIFIER    "com.ORVANEAUDIO.TAMSEL")
set(TAMSEL_COMPANY_WEBSITE   "https://www.orvaneaudio.com")
set(TAMSEL_COMPANY_EMAIL     "support@orvaneaudio.com")
set(TAMSEL_PLUGINS_PAGE      "https://www.orvaneaudio.com/plugins")
set(TAMSEL_LV2_URI           "https://www.orvaneaudio.com/plugins/tamsel")
set(TAMSEL_BUNDLE_ID         "com.orvaneaudio.tamsel")
# The Debian package's one-line summary, and its description (lines under
# 80 characters, as dpkg shows them).
set(TAMSEL_PACKAGE_SUMMARY   "de-esser plug-in (VST3, LV2) with a standalone application")
string(JOIN "\n" TAMSEL_PACKAGE_DESCRIPTION
    "TAMSEL tames sibilance, the hissing s, sh and t sounds of a voice. It splits"
    "the signal at an adjustable crossover frequency and turns the high band"
    "down while it is above a threshold. The package holds the VST3 and LV2"
    "plug-ins, a standalone application and tamsel-render, which de-esses audio"
    "files from the command line.")

# Derived for hosts' and scripts' eyes: the categories as VST3 writes them,
# and the processor's class ID, which JUCE's VST3 wrapper forms from two
# fixed words and the manufacturer and plug-in codes.
list(JOIN TAMSEL_VST3_CATEGORIES "|" TAMSEL_VST3_CATEGORY_TEXT)
string(HEX "${TAMSEL_MANUFACTURER_CODE}${TAMSEL_PLUGIN_CODE}" tamsel_codes_hex)
string(TOUPPER "ABCDEF019182FAEB${tamsel_codes_hex}" TAMSEL_VST3_CLASS_ID)
