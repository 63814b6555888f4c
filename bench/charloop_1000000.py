# Walks a text of 1000000 characters by index.
def main():
    s = 'abcd,efgh ' * (1000000 // 10)
    letters = 0
    commas = 0
    for i in range(len(s)):
        if s[i] == ',':
            commas += 1
        elif s[i] != ' ':
            letters += 1
    print(str(len(s)) + ' ' + str(letters) + ' ' + str(commas))


main()
