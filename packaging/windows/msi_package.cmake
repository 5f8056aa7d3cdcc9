# The Windows Installer package, made by CPack's External generator from the
# same staged install tree as the zip: whatever is installed for Windows goes
# into both, with nothing to list twice.
#
# The WiX source is written here from the staged files. Each file is its own
# component, whose GUID is derived from the file's path, so a file keeps its
# component from one version to the next as Windows Installer expects. The
# product code is derived from the version and the upgrade code is fixed: each
# version is a new product that removes the one installed before it (a major
# upgrade), and an older one refuses to install over a newer one. The install
# is per machine, under Program Files, with a Start-menu shortcut and the
# Installed-apps entry carrying the icon. wixl builds the package but knows
# no Environment element, so msibuild then adds the row that appends the
# install folder to the system PATH (removed again with the product) and the
# two standard actions that write and remove it.
#
# Run by cpack, with the CPack config's variables: CPACK_TEMPORARY_DIRECTORY
# (the staged tree), CPACK_PACKAGE_VERSION, CPACK_PACKAGE_VENDOR and the
# CPACK_KORVAN_MSI_* settings of packaging/CMakeLists.txt. The package goes
# beside the zip, named like it with .msi.

set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(version "${CPACK_PACKAGE_VERSION}")
set(upgrade_code "${CPACK_KORVAN_MSI_UPGRADE_CODE}")

if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"
   OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
  message(FATAL_ERROR "Windows Installer takes versions major.minor.build up to 255.255.65535, not '${version}'")
endif()

function(xml_escaped text out_var)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Identifiers in the package's tables, stable for a path.
function(msi_id prefix path out_var)
  string(MD5 hash "${path}")
  set(${out_var} "${prefix}${hash}" PARENT_SCOPE)
endfunction()

function(component_guid path out_var)
  string(UUID guid NAMESPACE "${upgrade_code}" NAME "component:${path}" TYPE SHA1 UPPER)
  set(${out_var} "${guid}" PARENT_SCOPE)
endfunction()

# The components of one folder of the staged tree and of the folders below
# it, as WiX elements; each component's id is appended to the global
# property korvan_msi_components.
function(folder_elements relative_dir indent out_var)
  set(xml "")
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${stage}/${relative_dir}" "${stage}/${relative_dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(relative_dir STREQUAL "")
      set(path "${child}")
    else()
      set(path "${relative_dir}/${child}")
    endif()
    xml_escaped("${child}" name)
    if(IS_DIRECTORY "${stage}/${path}")
      msi_id(d "${path}" directory_id)
      folder_elements("${path}" "${indent}  " inner)
      string(APPEND xml "${indent}<Directory Id=\"${directory_id}\" Name=\"${name}\">\n${inner}${indent}</Directory>\n")
      continue()
    endif()
    msi_id(c "${path}" component_id)
    msi_id(f "${path}" file_id)
    component_guid("${path}" guid)
    file(RELATIVE_PATH source "${CPACK_TOPLEVEL_DIRECTORY}" "${stage}/${path}")
    xml_escaped("${source}" source)
    string(APPEND xml "${indent}<Component Id=\"${component_id}\" Guid=\"${guid}\" Win64=\"yes\">\n")
    string(APPEND xml "${indent}  <File Id=\"${file_id}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\"/>\n")
    if(path STREQUAL CPACK_KORVAN_MSI_SHORTCUT_TARGET)
      string(APPEND xml "${indent}  <Shortcut Id=\"StartMenuShortcut\" Directory=\"ProgramMenuFolder\""
                        " Name=\"${product_name}\" Description=\"${description}\" Target=\"[#${file_id}]\""
                        " WorkingDirectory=\"INSTALLDIR\"${shortcut_icon}/>\n")
    endif()
    string(APPEND xml "${indent}</Component>\n")
    set_property(GLOBAL APPEND PROPERTY korvan_msi_components "${component_id}")
    if(path STREQUAL CPACK_KORVAN_MSI_PATH_PROGRAM)
      set_property(GLOBAL PROPERTY korvan_msi_path_component "${component_id}")
    endif()
  endforeach()
  set(${out_var} "${xml}" PARENT_SCOPE)
endfunction()

xml_escaped("${CPACK_KORVAN_MSI_PRODUCT_NAME}" product_name)
xml_escaped("${CPACK_PACKAGE_VENDOR}" manufacturer)
xml_escaped("${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" description)
set(icon_xml "")
set(shortcut_icon "")
if(CPACK_KORVAN_MSI_ICON)
  file(COPY_FILE "${CPACK_KORVAN_MSI_ICON}" "${CPACK_TOPLEVEL_DIRECTORY}/ProductIcon.ico")
  set(icon_xml "    <Icon Id=\"ProductIcon.ico\" SourceFile=\"ProductIcon.ico\"/>
    <Property Id=\"ARPPRODUCTICON\" Value=\"ProductIcon.ico\"/>\n")
  set(shortcut_icon " Icon=\"ProductIcon.ico\"")
endif()

folder_elements("" "          " files_xml)
get_property(components GLOBAL PROPERTY korvan_msi_components)
get_property(path_component GLOBAL PROPERTY korvan_msi_path_component)
if(NOT path_component)
  message(FATAL_ERROR "${CPACK_KORVAN_MSI_PATH_PROGRAM} is not among the files installed for Windows")
endif()
set(component_refs "")
foreach(component IN LISTS components)
  string(APPEND component_refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()

string(UUID product_code NAMESPACE "${upgrade_code}" NAME "product:${version}" TYPE SHA1 UPPER)
set(package_name "${CPACK_PACKAGE_NAME}-${version}-${CPACK_SYSTEM_NAME}")
set(wxs "${CPACK_TOPLEVEL_DIRECTORY}/${package_name}.wxs")
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${package_name}.msi")
file(WRITE "${wxs}" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${product_code}\" UpgradeCode=\"${upgrade_code}\" Name=\"${product_name}\"
           Version=\"${version}\" Manufacturer=\"${manufacturer}\" Language=\"1033\">
    <Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perMachine\"
             Description=\"${description}\" Manufacturer=\"${manufacturer}\"/>
    <MajorUpgrade DowngradeErrorMessage=\"A newer version of ${product_name} is already installed.\"/>
    <Media Id=\"1\" Cabinet=\"product.cab\" EmbedCab=\"yes\"/>
${icon_xml}    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"ProgramFiles64Folder\">
        <Directory Id=\"INSTALLDIR\" Name=\"${product_name}\">
${files_xml}        </Directory>
      </Directory>
      <Directory Id=\"ProgramMenuFolder\"/>
    </Directory>
    <Feature Id=\"Complete\" Level=\"1\">
${component_refs}    </Feature>
  </Product>
</Wix>
")

# wixl takes the files' paths relative to where it runs, never absolute.
execute_process(COMMAND "${CPACK_KORVAN_WIXL}" --arch x64 --output "${msi}" "${wxs}"
                WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
                RESULT_VARIABLE wixl_result OUTPUT_VARIABLE wixl_output ERROR_VARIABLE wixl_output)
if(NOT wixl_result EQUAL 0)
  message(FATAL_ERROR "wixl failed on ${wxs}:\n${wixl_output}")
endif()

# As WiX writes <Environment Action="set" Part="last" System="yes"
# Permanent="no">: "=" set on install, "-" removed on uninstall, "*" the
# system's variable, "[~];" after what is there.
execute_process(COMMAND "${CPACK_KORVAN_MSIBUILD}" "${msi}"
  -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
  -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('SystemPath', '=-*PATH', '[~];[INSTALLDIR]', '${path_component}')"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
  RESULT_VARIABLE msibuild_result OUTPUT_VARIABLE msibuild_output ERROR_VARIABLE msibuild_output)
if(NOT msibuild_result EQUAL 0)
  message(FATAL_ERROR "msibuild could not add the PATH entry to ${msi}:\n${msibuild_output}")
endif()

set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
