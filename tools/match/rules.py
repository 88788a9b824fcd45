"""The rules of chess for the match runner: positions from FEN, legal moves in UCI notation, how a game ends."""

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

KNIGHT_STEPS = ((1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2))
KING_STEPS = ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1))
BISHOP_LINES = ((1, 1), (1, -1), (-1, 1), (-1, -1))
ROOK_LINES = ((1, 0), (-1, 0), (0, 1), (0, -1))
# Castling: the right, the king's path (from, to), the rook's (from, to), the squares that must be empty.
CASTLINGS = (
    ("K", (4, 6), (7, 5), (5, 6)),
    ("Q", (4, 2), (0, 3), (1, 2, 3)),
    ("k", (60, 62), (63, 61), (61, 62)),
    ("q", (60, 58), (56, 59), (57, 58, 59)),
)
# A move from or to one of these squares loses the rights that name it.
RIGHTS_OF_SQUARE = {0: "Q", 4: "KQ", 7: "K", 56: "q", 60: "kq", 63: "k"}


def square_name(s):
    return "abcdefgh"[s % 8] + str(s // 8 + 1)


def square_of(name):
    if len(name) != 2 or name[0] not in "abcdefgh" or name[1] not in "12345678":
        raise ValueError("no square " + name)
    return "abcdefgh".index(name[0]) + 8 * (int(name[1]) - 1)


def step(s, df, dr):
    """The square df files and dr ranks away from s, or None off the board."""
    f, r = s % 8 + df, s // 8 + dr
    return f + 8 * r if 0 <= f < 8 and 0 <= r < 8 else None


def white(piece):
    return piece.isupper()


def placement(board):
    """The board field of a FEN: board[square] holds a piece letter (upper case White) or ''."""
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            piece = board[f + 8 * rank]
            if piece:
                row += (str(empty) if empty else "") + piece
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows)


class Position:
    """A position: board[square] holds a piece letter (upper case White) or '' for an empty square."""

    def __init__(self, fen=START):
        fields = fen.split()
        if len(fields) == 4:
            fields += ["0", "1"]
        if len(fields) != 6:
            raise ValueError("a FEN has four or six fields: " + fen)
        placement, side, castling, en_passant, halfmove, fullmove = fields
        rows = placement.split("/")
        if len(rows) != 8:
            raise ValueError("a FEN board has eight ranks: " + fen)
        self.board = [""] * 64
        for i, row in enumerate(rows):
            rank, f = 7 - i, 0
            for c in row:
                if c.isdigit():
                    f += int(c)
                elif c in "PNBRQKpnbrqk" and f < 8:
                    self.board[f + 8 * rank] = c
                    f += 1
                else:
                    raise ValueError("bad rank in FEN: " + row)
            if f != 8:
                raise ValueError("a rank of eight squares, not %d: %s" % (f, row))
        if self.board.count("K") != 1 or self.board.count("k") != 1:
            raise ValueError("one king a side: " + fen)
        if side not in ("w", "b"):
            raise ValueError("side to move w or b: " + fen)
        self.white_to_move = side == "w"
        self.castling = "" if castling == "-" else castling
        if any(c not in "KQkq" for c in self.castling):
            raise ValueError("castling rights are KQkq or -: " + fen)
        # A right whose king or rook is not at home is dropped, as a GUI would.
        self.castling = "".join(c for c in "KQkq" if c in self.castling and self._at_home(c))
        self.en_passant = None if en_passant == "-" else square_of(en_passant)
        if self.en_passant is not None:
            # Kept only behind a pawn that has just made its double step.
            rank, pushed = (5, -8) if self.white_to_move else (2, 8)
            if self.en_passant // 8 != rank or self.board[self.en_passant + pushed] != ("p" if self.white_to_move
                                                                                      else "P"):
                self.en_passant = None
        self.halfmove, self.fullmove = int(halfmove), int(fullmove)
        self._legal = None
        if self.attacked(self.king(not self.white_to_move), self.white_to_move):
            raise ValueError("the side not to move is in check: " + fen)

    def _at_home(self, right):
        _, (king_from, _), (rook_from, _), _ = next(c for c in CASTLINGS if c[0] == right)
        king, rook = ("K", "R") if right.isupper() else ("k", "r")
        return self.board[king_from] == king and self.board[rook_from] == rook

    def copy(self):
        other = Position.__new__(Position)
        other.board = self.board[:]
        other.white_to_move, other.castling, other.en_passant = self.white_to_move, self.castling, self.en_passant
        other.halfmove, other.fullmove = self.halfmove, self.fullmove
        other._legal = None
        return other

    def fen(self):
        ep = square_name(self.en_passant) if self.en_passant is not None else "-"
        return "%s %s %s %s %d %d" % (placement(self.board), "w" if self.white_to_move else "b", self.castling or "-",
                                      ep, self.halfmove, self.fullmove)

    def king(self, of_white):
        return self.board.index("K" if of_white else "k")

    def attacked(self, s, by_white):
        """Whether a man of that side attacks square s."""
        board = self.board
        pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
        for df in (-1, 1):
            t = step(s, df, -1 if by_white else 1)
            if t is not None and board[t] == pawn:
                return True
        for df, dr in KNIGHT_STEPS:
            t = step(s, df, dr)
            if t is not None and board[t] == knight:
                return True
        for df, dr in KING_STEPS:
            t = step(s, df, dr)
            if t is not None and board[t] == king:
                return True
        for lines, sliders in ((BISHOP_LINES, "BQ"), (ROOK_LINES, "RQ")):
            sliders = sliders if by_white else sliders.lower()
            for df, dr in lines:
                t = step(s, df, dr)
                while t is not None:
                    if board[t]:
                        if board[t] in sliders:
                            return True
                        break
                    t = step(t, df, dr)
        return False

    def in_check(self):
        return self.attacked(self.king(self.white_to_move), not self.white_to_move)

    def _pseudo_moves(self):
        """(from, to, promotion letter or '') of every move that obeys the men's rules, king safety aside."""
        board, us = self.board, self.white_to_move
        for s, piece in enumerate(board):
            if not piece or white(piece) != us:
                continue
            kind = piece.upper()
            if kind == "P":
                forward = 1 if us else -1
                last = 7 if us else 0
                promotions = ("q", "r", "b", "n")
                t = step(s, 0, forward)
                if t is not None and not board[t]:
                    for p in promotions if t // 8 == last else ("",):
                        yield s, t, p
                    t2 = step(t, 0, forward)
                    if s // 8 == (1 if us else 6) and not board[t2]:
                        yield s, t2, ""
                for df in (-1, 1):
                    t = step(s, df, forward)
                    if t is None:
                        continue
                    if (board[t] and white(board[t]) != us) or t == self.en_passant:
                        for p in promotions if t // 8 == last else ("",):
                            yield s, t, p
            elif kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    t = step(s, df, dr)
                    if t is not None and (not board[t] or white(board[t]) != us):
                        yield s, t, ""
            else:
                lines = {"B": BISHOP_LINES, "R": ROOK_LINES, "Q": BISHOP_LINES + ROOK_LINES}[kind]
                for df, dr in lines:
                    t = step(s, df, dr)
                    while t is not None:
                        if board[t]:
                            if white(board[t]) != us:
                                yield s, t, ""
                            break
                        yield s, t, ""
                        t = step(t, df, dr)
        for right, (king_from, king_to), _, empty in CASTLINGS:
            if right in self.castling and right.isupper() == us and all(not board[e] for e in empty):
                them = not us
                passed = (king_from, (king_from + king_to) // 2, king_to)
                if not any(self.attacked(p, them) for p in passed):
                    yield king_from, king_to, ""

    def _after(self, s, t, promotion):
        """The position after the move, legal or not."""
        after = self.copy()
        board = after.board
        piece = board[s]
        capture = board[t] != ""
        if piece.upper() == "P" and t == self.en_passant:
            board[t + (-8 if self.white_to_move else 8)] = ""
            capture = True
        if piece.upper() == "K" and abs(t - s) == 2:
            rook_from, rook_to = next(c[2] for c in CASTLINGS if c[1] == (s, t))
            board[rook_to], board[rook_from] = board[rook_from], ""
        board[t], board[s] = piece, ""
        if promotion:
            board[t] = promotion.upper() if self.white_to_move else promotion
        after.en_passant = (s + t) // 2 if piece.upper() == "P" and abs(t - s) == 16 else None
        lost = RIGHTS_OF_SQUARE.get(s, "") + RIGHTS_OF_SQUARE.get(t, "")
        after.castling = "".join(c for c in self.castling if c not in lost)
        after.halfmove = 0 if capture or piece.upper() == "P" else self.halfmove + 1
        if not self.white_to_move:
            after.fullmove += 1
        after.white_to_move = not self.white_to_move
        return after

    def legal_moves(self):
        """Every legal move in UCI notation ("e2e4", "e7e8q", castling as the king's two-square step)."""
        if self._legal is None:
            self._legal = []
            for s, t, promotion in self._pseudo_moves():
                after = self._after(s, t, promotion)
                if not after.attacked(after.king(self.white_to_move), after.white_to_move):
                    self._legal.append(square_name(s) + square_name(t) + promotion)
        return self._legal

    def play(self, move):
        """The position after a legal move in UCI notation; ValueError for any other."""
        if move not in self.legal_moves():
            raise ValueError("illegal move %s in %s" % (move, self.fen()))
        return self._after(square_of(move[0:2]), square_of(move[2:4]), move[4:])

    def repetition_key(self):
        """What makes two positions the same for a repetition: men, side, rights, and a capture en passant only
        when one is legal."""
        ep = self.en_passant
        if ep is not None and not any(m[2:4] == square_name(ep) and self.board[square_of(m[0:2])].upper() == "P"
                                      for m in self.legal_moves()):
            ep = None
        return "".join(p or "." for p in self.board), self.white_to_move, self.castling, ep

    def insufficient_material(self):
        """Neither side can ever mate: bare kings, one minor piece, or bishops all on squares of one colour."""
        men = [(s, p) for s, p in enumerate(self.board) if p and p.upper() != "K"]
        if any(p.upper() in "PRQ" for _, p in men):
            return False
        if len(men) <= 1:
            return True
        if all(p.upper() == "B" for _, p in men):
            return len({(s % 8 + s // 8) % 2 for s, _ in men}) == 1
        return False


def perft(position, depth):
    """Leaf count of the legal move tree: the check of a move generator against published counts."""
    if depth == 0:
        return 1
    moves = position.legal_moves()
    if depth == 1:
        return len(moves)
    return sum(perft(position._after(square_of(m[0:2]), square_of(m[2:4]), m[4:]), depth - 1) for m in moves)


def outcome(position, keys):
    """How the game stands after a move: None while it goes on, else (result, reason) with result "1-0", "0-1"
    or "1/2-1/2". `keys` counts the repetition keys of every position of the game so far, this one included."""
    if not position.legal_moves():
        if position.in_check():
            return ("0-1" if position.white_to_move else "1-0"), "checkmate"
        return "1/2-1/2", "stalemate"
    if position.insufficient_material():
        return "1/2-1/2", "insufficient material"
    if position.halfmove >= 100:
        return "1/2-1/2", "fifty moves"
    if keys.get(position.repetition_key(), 0) >= 3:
        return "1/2-1/2", "threefold repetition"
    return None
