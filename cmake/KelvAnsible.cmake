# The Ansible collection kelv.switches (ansible/): its sanity tests and unit
# tests, both offline, and one test of three sites over SSH with kelvctl
# and kelvSim of this build. scripts/setup.sh installs ansible-core, sshd
# and the Python packages the sanity tests use.
set(KELV_ANSIBLE_DIR ${CMAKE_SOURCE_DIR}/ansible)
set(KELV_ANSIBLE_WORK ${CMAKE_BINARY_DIR}/ansible)

add_test(NAME kelv_ansible_sanity COMMAND ${KELV_ANSIBLE_DIR}/tests/sanity/run.sh)
add_test(NAME kelv_ansible_units COMMAND ${KELV_ANSIBLE_DIR}/tests/unit/run.sh ${KELV_ANSIBLE_WORK}/units)
add_test(NAME kelv_ansible_sites
         COMMAND ${KELV_ANSIBLE_DIR}/tests/sites/run.sh $<TARGET_FILE:kelvctl> $<TARGET_FILE:kelvSim>
                 ${KELV_ANSIBLE_WORK}/sites)
set_tests_properties(kelv_ansible_sanity PROPERTIES TIMEOUT 900 LABELS ansible)
set_tests_properties(kelv_ansible_units PROPERTIES TIMEOUT 120 LABELS ansible)
set_tests_properties(kelv_ansible_sites PROPERTIES TIMEOUT 900 LABELS "ansible;bench")

# Its package kelv-ansible (scripts/package-ansible.sh), unpacked where
# ansible-galaxy collection list must find it.
add_test(NAME kelv_ansible_package COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-package-ansible.sh)
set_tests_properties(kelv_ansible_package PROPERTIES TIMEOUT 300 LABELS ansible)
