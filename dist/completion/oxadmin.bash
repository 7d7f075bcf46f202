# bash completion for oxadmin: the tool itself answers (oxadmin --complete), from the command
# tables its help is made of. File names are completed after -c, -f and --password-file.
_oxadmin() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local IFS=$'\n'
    local words
    words=$("${COMP_WORDS[0]}" --complete -- "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$cur" 2>/dev/null) || return
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -o default -F _oxadmin oxadmin
