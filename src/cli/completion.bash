# bash completion for nolt-cli: the verbs, the options, and the command names
# after `call`. The lists follow `nolt-cli --help` and the command table;
# tests/docs_test.cpp fails when they drift apart.

_nolt_cli() {
    local verbs="call normalize navigate names set-name remove-name terms status registry badges wallet-info
        settings set-gateway"
    local commands="navigate set_name remove_name list_names list_terms parse_term detect_term realm_badges
        normalize_url list_computes register_term browser_status unregister_term registry_snapshot
        light_wallet_info light_wallet_load light_wallet_save light_wallet_wipe light_wallet_reveal
        get_settings set_gateway set_live_realm_tabs set_restore_tabs load_session save_session"
    local options="--pretty --help --version"

    local cur=${COMP_WORDS[COMP_CWORD]}
    # Options may stand anywhere; the words before the cursor without them
    # are the verb and its operands.
    local -a before=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || before+=("${COMP_WORDS[i]}")
    done

    local candidates=""
    if [[ $cur == -* ]]; then
        candidates=$options
    elif ((${#before[@]} == 0)); then
        candidates=$verbs
    elif ((${#before[@]} == 1)) && [[ ${before[0]} == call ]]; then
        candidates=$commands
    fi
    COMPREPLY=()
    [[ -n $candidates ]] && mapfile -t COMPREPLY < <(compgen -W "$candidates" -- "$cur")
    return 0
}

complete -F _nolt_cli nolt-cli
