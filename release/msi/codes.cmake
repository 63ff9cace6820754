# The Windows installer's codes. The UpgradeCode is the product's for good:
# every version's installer carries it, which is how a later one finds and
# replaces an earlier one. The ProductCode and the PackageCode are derived
# from the version (name-based UUIDs in the UpgradeCode's namespace), so that
# every build of one version carries the same ones and a new version new ones.
set(TOBRINO_MSI_UPGRADE_CODE 0F632E37-9382-4DF5-8F05-AAA6D2CD2C59)

# tobrino_msi_codes(VERSION PRODUCT_VAR PACKAGE_VAR)
function(tobrino_msi_codes version product_var package_var)
  string(UUID product NAMESPACE ${TOBRINO_MSI_UPGRADE_CODE} NAME "ProductCode ${version}"
    TYPE SHA1 UPPER)
  string(UUID package NAMESPACE ${TOBRINO_MSI_UPGRADE_CODE} NAME "PackageCode ${version}"
    TYPE SHA1 UPPER)
  set(${product_var} ${product} PARENT_SCOPE)
  set(${package_var} ${package} PARENT_SCOPE)
endfunction()
