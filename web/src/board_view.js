// The board and the evaluation bar beside it: pieces, the last move, one arrow a line, moves made by hand.
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from '../vendor/cm-chessboard/src/Chessboard.js';
import { Arrows } from '../vendor/cm-chessboard/src/extensions/arrows/Arrows.js';
import { Markers } from '../vendor/cm-chessboard/src/extensions/markers/Markers.js';
import {
  PROMOTION_DIALOG_RESULT_TYPE,
  PromotionDialog,
} from '../vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { bar_text, winning_chance } from './review.js';

const last_move_marker = { class: 'marker-last-move', slice: 'markerSquare' };
// The arrow of line n (best first) is drawn with style n; lines past the last style share it.
const line_arrows = [1, 2, 3].map((n) => ({ class: `arrow-line-${n}` }));

export class board_view {
  // input.targets(square) lists where the piece there may go (none: it cannot be moved);
  // input.play(from, to, promotion) answers 'played', 'promotion' (ask for the piece) or null (not legal).
  constructor(element, bar, input) {
    this.bar = bar;
    this.input = input;
    this.board = new Chessboard(element, {
      position: FEN.empty,
      assetsUrl: 'vendor/cm-chessboard/assets/',
      style: { pieces: { file: 'pieces/standard.svg' } },
      extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: Arrows }, { class: PromotionDialog }],
    });
    this.board.enableMoveInput((event) => this.move_input(event));
  }

  // The position, with the move that led to it ({ from, to } or null) marked.
  show(fen, last) {
    this.board.removeMarkers(last_move_marker);
    if (last) {
      this.board.addMarker(last_move_marker, last.from);
      this.board.addMarker(last_move_marker, last.to);
    }
    this.wanted = fen;
    if (!this.drawing) this.draw();
  }

  // The board draws each position in an animation frame of its own: while one is drawn, only the newest position
  // asked for waits, so that stepping through a game fast never leaves the board behind. Not animated: the board
  // finishes a move made by hand only once its queued drawings are done, and would then drop a move already
  // started on the next position.
  draw() {
    const fen = this.wanted;
    this.drawing = this.board.setPosition(fen, false).then(() => {
      this.drawing = null;
      if (this.wanted != fen) this.draw();
    });
  }

  // An arrow for the first move of each line, the best one on top.
  show_lines(first_moves) {
    this.board.removeArrows();
    for (let n = first_moves.length - 1; n >= 0; --n) {
      const uci = first_moves[n];
      if (uci && uci.length >= 4)
        this.board.addArrow(line_arrows[Math.min(n, line_arrows.length - 1)], uci.slice(0, 2), uci.slice(2, 4));
    }
  }

  flip() {
    const black = this.board.getOrientation() == COLOR.white;
    this.board.setOrientation(black ? COLOR.black : COLOR.white);
    this.bar.classList.toggle('flipped', black);
  }

  // The bar fills with White's winning chance; the score is written at the end of the side it favours.
  show_evaluation(score, text) {
    const white = winning_chance(score);
    this.bar.querySelector('.white').style.height = `${white}%`;
    const label = this.bar.querySelector('.score');
    label.textContent = text || bar_text(score);
    label.classList.toggle('for-white', white >= 50);
    this.bar.title = `evaluation ${text || bar_text(score)} (White's winning chance ${Math.round(white)}%)`;
  }

  move_input(event) {
    switch (event.type) {
      case INPUT_EVENT_TYPE.moveInputStarted: {
        const targets = this.input.targets(event.squareFrom);
        if (!targets.length) return false;
        this.board.addLegalMovesMarkers(targets.map((to) => ({ to })));
        return true;
      }
      case INPUT_EVENT_TYPE.validateMoveInput: {
        this.board.removeLegalMovesMarkers();
        // The board is redrawn from the new position at once; a finishing slide would swallow the next click.
        event.animate = false;
        const answer = this.input.play(event.squareFrom, event.squareTo);
        if (answer != 'promotion') return answer == 'played';
        // The pawn stays where it is until its piece is chosen: the dialog opens once this input has ended.
        const color = event.piece.charAt(0);
        setTimeout(() =>
          this.board.showPromotionDialog(event.squareTo, color, (result) => {
            const piece = result.type == PROMOTION_DIALOG_RESULT_TYPE.pieceSelected ? result.piece.charAt(1) : null;
            if (piece) this.input.play(event.squareFrom, event.squareTo, piece);
          }));
        return false;
      }
      case INPUT_EVENT_TYPE.moveInputCanceled:
        this.board.removeLegalMovesMarkers();
        return true;
      default:
        return true;
    }
  }
}
