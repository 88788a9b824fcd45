// The rules for the page: positions from FEN, moves in UCI and SAN (Chess960 castling too), games from PGN.
import { Chess, castlingSide } from 'chessops/chess';
import { makeFen, parseFen } from 'chessops/fen';
import { parsePgn, startingPosition } from 'chessops/pgn';
import { makeSan, parseSan } from 'chessops/san';
import { kingCastlesTo, makeSquare, makeUci, parseSquare, parseUci, squareFile } from 'chessops/util';

export const start_fen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// What the rules library's error codes mean to a person.
const problems = {
  ERR_FEN: 'it is not a FEN',
  ERR_BOARD: 'the piece placement is not eight ranks of eight squares',
  ERR_TURN: 'the side to move is not w or b',
  ERR_CASTLING: 'the castling field does not fit the rooks and kings',
  ERR_EP_SQUARE: 'the en passant square is not a square on the third or sixth rank',
  ERR_HALFMOVES: 'the half-move clock is not a number',
  ERR_FULLMOVES: 'the move number is not a number',
  ERR_EMPTY: 'the board is empty',
  ERR_KINGS: 'each side needs exactly one king',
  ERR_PAWNS_ON_BACKRANK: 'a pawn stands on the first or last rank',
  ERR_OPPOSITE_CHECK: 'the side not to move is in check',
  ERR_VARIANT: 'the variant is not chess',
};
const explain = (error) => problems[error.message] || error.message;

// Outside Chess960 only a king on e1/e8 castles, with a rook in the corner, as the engine reads it too.
function keep_standard_castling(pos) {
  for (const color of ['white', 'black']) {
    const king = pos.board.kingOf(color);
    for (const side of ['a', 'h']) {
      const rook = pos.castles.rook[color][side];
      if (rook === undefined) continue;
      const corner = (side == 'a' ? 0 : 7) + (color == 'white' ? 0 : 56);
      if (rook != corner || king === undefined || king != (color == 'white' ? 4 : 60)) pos.castles.discardRook(rook);
    }
  }
  return pos;
}

const rules_for = (chess960) => (pos) => (chess960 ? pos : keep_standard_castling(pos));

// The position of a FEN: { pos } or { error } saying what is wrong with it.
export function position_of(fen, chess960) {
  const setup = parseFen(fen.trim().replace(/\s+/g, ' '));
  const result = setup.chain((setup) => Chess.fromSetup(setup)).map(rules_for(chess960));
  return result.isOk ? { pos: result.value } : { error: explain(result.error) };
}

export const fen_of = (pos) => makeFen(pos.toSetup());

// A castling move is the king onto its own rook; a GUI outside Chess960 writes the king's two-square step.
export function uci_of(pos, move, chess960) {
  const side = !chess960 && pos.board.get(move.from)?.role == 'king' ? castlingSide(pos, move) : undefined;
  if (side && pos.board[pos.turn].has(move.to))
    return makeSquare(move.from) + makeSquare(kingCastlesTo(pos.turn, side));
  return makeUci(move);
}

// The legal move a UCI string names (either castling notation), or undefined.
export function move_of_uci(pos, uci) {
  const move = parseUci(uci);
  return move && move.from !== undefined ? legal_move(pos, move) : undefined;
}

// A king's step of two files or onto its own piece can only be castling; whatever else it is, it is that move.
function legal_move(pos, move) {
  if (pos.board.get(move.from)?.role == 'king') {
    const castling = Math.abs(move.to - move.from) == 2 || pos.board[pos.turn].has(move.to);
    if (!castling && pos.isLegal(move)) return move;
    return castling_onto_rook(pos, move.from, move.to);
  }
  return pos.isLegal(move) ? move : undefined;
}

// The castling a king's step onto `to` means: onto its own castling rook, or onto the king's castling square.
function castling_onto_rook(pos, from, to) {
  for (const side of ['a', 'h']) {
    const rook = pos.castles.rook[pos.turn][side];
    if (rook === undefined) continue;
    const move = { from, to: rook };
    if ((to == rook || to == kingCastlesTo(pos.turn, side)) && pos.isLegal(move)) return move;
  }
  return undefined;
}

// What a move made on the board (from and to as square names) plays: { move }, { promotion: true } when the
// piece must still be chosen, or null when it is no legal move.
export function move_of_input(pos, from_name, to_name, promotion) {
  const from = parseSquare(from_name);
  const to = parseSquare(to_name);
  if (from === undefined || to === undefined) return null;
  const piece = pos.board.get(from);
  if (!piece || piece.color != pos.turn) return null;
  if (piece.role == 'pawn' && (to >> 3 == 0 || to >> 3 == 7)) {
    if (!pos.isLegal({ from, to, promotion: 'queen' })) return null;
    if (!promotion) return { promotion: true };
    return { move: { from, to, promotion: role_of[promotion] } };
  }
  const move = legal_move(pos, { from, to });
  return move ? { move } : null;
}
const role_of = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };

// Squares the piece on `from_name` may go to, castling shown on the rook (and on the king's square outside Chess960).
export function targets_of(pos, from_name, chess960) {
  const from = parseSquare(from_name);
  if (from === undefined || pos.board.get(from)?.color != pos.turn) return [];
  const targets = [];
  for (const to of pos.dests(from)) {
    targets.push(makeSquare(to));
    const side = pos.board[pos.turn].has(to) ? castlingSide(pos, { from, to }) : undefined;
    if (side && !chess960 && squareFile(from) == 4) targets.push(makeSquare(kingCastlesTo(pos.turn, side)));
  }
  return targets;
}

// A move played: its SAN, its UCI, the squares to mark and the position after it. `pos` is left as it was.
export function play(pos, move, chess960) {
  const entry = { san: makeSan(pos, move), uci: uci_of(pos, move, chess960) };
  entry.from = entry.uci.slice(0, 2);
  entry.to = entry.uci.slice(2, 4);
  const after = pos.clone();
  after.play(move);
  entry.fen = fen_of(after);
  return entry;
}

// An engine line as SAN, numbered from the position's move number; it ends at the first move that is not legal.
export function san_line(fen, pv, chess960) {
  const start = position_of(fen, chess960);
  if (start.error) return '';
  const pos = start.pos;
  let number = pos.fullmoves;
  let text = pos.turn == 'black' ? `${number}… ` : '';
  for (const uci of pv) {
    const move = move_of_uci(pos, uci);
    if (!move) break;
    const white = pos.turn == 'white';
    const san = makeSan(pos, move);
    pos.play(move);
    text += white ? `${number}. ${san} ` : `${san} `;
    if (!white) ++number;
  }
  return text.trim();
}

// How a game ends in this position, or null while it goes on.
export function game_end(pos) {
  if (pos.isCheckmate()) return 'checkmate';
  if (pos.isStalemate()) return 'stalemate';
  if (pos.isInsufficientMaterial()) return 'insufficient material';
  return null;
}

// The first game of a PGN: { root (FEN), moves (as play() gives them), chess960 } or { error }.
export function game_of_pgn(text, chess960_on) {
  const games = parsePgn(text);
  if (!games.length) return { error: 'no game in it' };
  const game = games[0];
  const variant = (game.headers.get('Variant') || '').toLowerCase();
  const chess960 = chess960_on || /960|fischer/.test(variant);
  const start = startingPosition(game.headers).map(rules_for(chess960));
  if (start.isErr) return { error: `its starting position is not valid: ${explain(start.error)}` };
  const pos = start.value;
  const root = fen_of(pos);
  const moves = [];
  for (const { san } of game.moves.mainline()) {
    const move = move_of_san(pos, san);
    if (!move) return { error: `move ${moves.length + 1} (${san}) is not legal` };
    const entry = play(pos, move, chess960);
    pos.play(move);
    moves.push(entry);
  }
  return { root, moves, chess960 };
}

// A move in SAN, read leniently: castling with zeros, annotations left on.
const move_of_san = (pos, san) => parseSan(pos, san.replace(/0/g, 'O').replace(/[?!]+$/, ''));
