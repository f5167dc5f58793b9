select a.CODPRODUTO, a.NOMEPRODUTO, b.ESTOQUE, b.ESTOQUEMIN, coalesce(((b.ESTOQUEMIN)-(b.ESTOQUE)),0.00) as DIFEREST
from tabprodutos a, tabprodestoque b, tabestoque c
where a.CODPRODUTO = b.CODPRODUTO and b.CODESTOQUE = c.CODESTOQUE and a.ATIVO = 1 and (b.ESTOQUEMIN - b.ESTOQUE) > 0 and c.TIPOESTOQUE = 1
order by a.NOMEPRODUTO