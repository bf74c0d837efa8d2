/*
 * Turns a permutation record into indented lines of text, each ended by a newline.
 */
#include "output/test_summary.hpp"

#include "numbers.hpp"
#include "output/monte_carlo_record.hpp"
#include "output/p_values.hpp"

namespace zmap {

std::string test_summary(const PermutationRecord& t) {
  // The wording follows the null: m = 999 reads "999 permutations", or "999 replicates of the
  // concordance null (40 blocks)" with 40 blocks.
  const std::string replicates = t.null == "concordance" ? " replicates of the concordance null (" +
                                                               std::to_string(t.blocks) + " blocks)"
                                                         : " permutations";
  std::string out = "permutation test, " + std::to_string(t.m) + replicates + ": global p " +
                    global_p_relation(t.global_p, t.m) +
                    (at_permutation_floor(t.global_p, t.m) ? " (the floor 1/(m+1))" : "") + "\n";
  // Without a Monte Carlo record the global p is all there is to print; the lines below read `mc`
  // throughout, apart from alpha and the q count, which come from `t`.
  if (!t.monte_carlo) return out;
  const MonteCarloRecord& mc = *t.monte_carlo;
  const std::string a = format_number(t.alpha);
  out += "  " + std::to_string(mc.significant) + " of " + std::to_string(mc.tested) +
         " cells with p_fwer < " + a + " " + share_text(mc) + ", " + std::to_string(t.q_cells) +
         " with q < " + a + "\n  " + std::to_string(mc.near_alpha) +
         " cells with p_fwer within two standard errors (" + rounded(mc.se_at_alpha) +
         " at alpha) of " + a +
         ": another seed may put them on the other side; more permutations narrow the band\n";
  return out;
}

}  // namespace zmap
