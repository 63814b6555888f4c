class Account:
    def __init__(self):
        self.balance = 0
        self.moves = 0

    def deposit(self, amount):
        self.balance = self.balance + amount
        self.moves = self.moves + 1

def main():
    account = Account()
    for i in range(1, 1000001):
        account.deposit(i % 10)
    print(account.balance)
    print(account.moves)

main()
